#pragma once
// Debian ships cpp-httplib as a compiled library built with these options. Every translation unit
// that includes the header must see the same ones, or the class layouts disagree and the server
// crashes when it stops; pkg-config's flags do not reach every target, so we pin them here.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>
