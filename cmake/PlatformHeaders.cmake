# Keeps platform code out of the portable layers. zipfoot_forbid_platform_headers(target) puts a
# generated folder of poison headers first on the target's include path: one header of the same
# name for every third-party platform header and every engine backend header, each an #error. A
# game or engine-core source that includes one stops the build with a message naming the layer rule.
# The test "layers.platform_headers_refused" compiles a probe for each name to show it still holds.

set(ZIPFOOT_PLATFORM_HEADERS
  # SDL and its satellites, spelled both ways
  SDL.h SDL_mixer.h SDL_ttf.h SDL_image.h SDL_render.h SDL_video.h SDL_audio.h SDL_events.h
  SDL2/SDL.h SDL2/SDL_mixer.h SDL2/SDL_ttf.h SDL2/SDL_image.h
  curl/curl.h curl/easy.h curl/multi.h
  sqlite3.h
  openssl/evp.h openssl/rand.h openssl/ssl.h openssl/crypto.h openssl/err.h openssl/md5.h
  openssl/sha.h openssl/aes.h openssl/hmac.h
  uuid/uuid.h
  enet/enet.h
  httplib.h
  libnotify/notify.h
  libavformat/avformat.h libavcodec/avcodec.h libavutil/avutil.h libavutil/imgutils.h
  libswscale/swscale.h
  hiredis/hiredis.h libpq-fe.h
  boost/asio.hpp boost/beast.hpp)

# The engine's backend headers: reached from apps/, tests/ and bench/ only.
file(GLOB_RECURSE _zipfoot_backend_headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/sdl/*.h
  ${CMAKE_SOURCE_DIR}/engine/prefs/*.h
  ${CMAKE_SOURCE_DIR}/engine/audio/SdlMixerBackend.h
  ${CMAKE_SOURCE_DIR}/engine/audio/AudioFactory.h
  ${CMAKE_SOURCE_DIR}/engine/http/CurlHttpClient.h
  ${CMAKE_SOURCE_DIR}/engine/video/Ffmpeg*.h
  ${CMAKE_SOURCE_DIR}/apps/*.h)
list(REMOVE_ITEM _zipfoot_backend_headers engine/prefs/PrefsLog.h)
set(ZIPFOOT_BACKEND_HEADERS ${_zipfoot_backend_headers})

set(ZIPFOOT_POISON_DIR ${CMAKE_BINARY_DIR}/poison-headers)
foreach(header ${ZIPFOOT_PLATFORM_HEADERS} ${ZIPFOOT_BACKEND_HEADERS})
  set(_text "#error \"${header} is platform code: game/ and the engine core reach it through an engine interface; only apps/, tests/ and bench/ include it\"\n")
  set(_file ${ZIPFOOT_POISON_DIR}/${header})
  # Written only when different, so a re-run of CMake does not rebuild everything.
  if(EXISTS ${_file})
    file(READ ${_file} _old)
  else()
    set(_old "")
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE ${_file} "${_text}")
  endif()
endforeach()

function(zipfoot_forbid_platform_headers target)
  # BEFORE and -I: searched ahead of the repository root and of every system include folder.
  target_include_directories(${target} BEFORE PRIVATE ${ZIPFOOT_POISON_DIR})
endfunction()
