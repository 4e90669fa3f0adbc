/*
 * Hands out one fixed HTML page built into the program, with its styles inline; the view refers to
 * a string literal, so it stays valid for the whole run and needs no copy.
 */
#include "services/gameserver/StorePage.h"

namespace gameserver {

std::string_view StorePageHtml() {
    return R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Zipfoot</title>
<style>body{font-family:sans-serif;background:#f56b21;color:#fff;text-align:center;padding:3em}
h1{font-size:3em;margin:0}p{font-size:1.4em}</style></head>
<body><h1>ZIPFOOT</h1>
<p>Tap left, tap right, win the 100 m. Race three computer runners or up to three friends online,
train sixteen characters and climb two rankings.</p>
<p lang="ja">左右交互にタップして100mを駆け抜けろ！コンピューターやオンラインの仲間とレースし、
16人のキャラクターを鍛えて、2つのランキングの頂点を目指そう。</p></body></html>
)";
}

}  // namespace gameserver
