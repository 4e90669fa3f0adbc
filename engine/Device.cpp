/*
 * Supplies the desktop side of the device services: wall clock and time zones, language, model,
 * cache folder and opening web pages. Zone offsets come from the C library through
 * ZoneOffsetTicks, and LocalToUtc inverts them by trying an instant and converting it back. The
 * language, model and system name are read once, on construction.
 */
#include "engine/Device.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace engine {

std::int64_t DeviceClock::LocalToUtc(std::int64_t localTicks) const {
    // Two passes settle on the offset in force at the resulting instant.
    std::int64_t guess = localTicks - UtcOffsetTicks(localTicks);
    std::int64_t utc = localTicks - UtcOffsetTicks(guess);
    // With clocks going from UTC-5 to UTC-4 at 02:00, local 02:30 does not exist: the guess is
    // 07:30 UTC, the second pass gives 06:30, which reads 01:30. The guess returned reads 03:30.
    if (UtcToLocal(utc) != localTicks) {
        // A wall time skipped by a spring change: keep the first guess.
        return guess;
    }
    // For a repeated wall time prefer the earlier instant.
    std::int64_t earlier = utc - 3600 * kTicksPerSecond;
    // Looks exactly one hour back, so it finds the first occurrence where clocks went back by an
    // hour.
    if (UtcToLocal(earlier) == localTicks) return earlier;
    return utc;
}

std::int64_t ZoneOffsetTicks(const std::string& zone, std::int64_t utcTicks) {
    std::time_t t = static_cast<std::time_t>((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
    // The C library converts only in the process's zone, so TZ is switched for the call and then
    // restored. The value is copied because setenv may invalidate getenv's pointer; no value means
    // TZ was unset and must be unset again.
    std::optional<std::string> saved;
    if (!zone.empty()) {
        if (const char* cur = std::getenv("TZ")) saved = cur;
        setenv("TZ", zone.c_str(), 1);
        // localtime_r need not reread TZ by itself, so tzset follows each change.
        tzset();
    }
    std::tm tm{};
    localtime_r(&t, &tm);
    long off = tm.tm_gmtoff;
    if (!zone.empty()) {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    return static_cast<std::int64_t>(off) * kTicksPerSecond;
}

std::int64_t SystemClock::UtcNowTicks() const {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // One tick is 100 nanoseconds.
    return kUnixEpochTicks + ns / 100;
}

namespace {
SystemLanguage LanguageFromEnvironment() {
    // The first variable that is set and not empty decides, even if its language is Other; later
    // ones are not consulted.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string s(v);
        if (s.rfind("ja", 0) == 0) return SystemLanguage::Japanese;
        if (s.rfind("en", 0) == 0 || s == "C" || s.rfind("C.", 0) == 0 || s == "POSIX")
            return SystemLanguage::English;
        return SystemLanguage::Other;
    }
    return SystemLanguage::English;
}
}  // namespace

DesktopDeviceInfo::DesktopDeviceInfo() : language_(LanguageFromEnvironment()) {
    utsname u{};
    if (uname(&u) == 0) {
        model_ = std::string("Desktop ") + u.machine;
        os_ = std::string(u.sysname) + " " + u.release;
    } else {
        model_ = "Desktop";
        os_ = "Linux";
    }
}

std::string DesktopDeviceInfo::temporaryCachePath() const {
    std::string base;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.cache";
    else
        base = "/tmp";
    std::string path = base + "/zipfoot";
    // mkdir makes one level at a time, so the base comes first. A folder that already exists is
    // left as it is.
    mkdir(base.c_str(), 0700);
    mkdir(path.c_str(), 0700);
    return path;
}

void DesktopDeviceInfo::OpenURL(const std::string& url) {
    // Only web addresses, handed to the desktop's opener without a shell.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        // Reached only when the opener could not be started. _exit ends the child without running
        // the game's exit handlers or flushing its copied output buffers.
        _exit(127);
    }
}

}  // namespace engine
