#pragma once
// After the server confirmed a new best time, the game uploads the replay of the race that gave
// it, so the server can race it again and mark the time verified. Only a kept replay whose time
// is the one entered goes up; without one nothing is sent.
#include <string>

class WebRequestManager;

void UploadBestTimeReplay(WebRequestManager& web, const std::string& uid, float bestTime);
