#pragma once
// The device as the game sees it: its wall clock with time zone, its system language, and
// other device services. Each is an interface with a desktop implementation and a test fake.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Math.h"

namespace engine {

class DeviceClock {
  public:
    virtual ~DeviceClock() = default;
    virtual std::int64_t UtcNowTicks() const = 0;
    // The zone's offset from universal time in force at that instant.
    virtual std::int64_t UtcOffsetTicks(std::int64_t utcTicks) const = 0;
    std::int64_t LocalNowTicks() const {
        std::int64_t u = UtcNowTicks();
        return u + UtcOffsetTicks(u);
    }
    std::int64_t UtcToLocal(std::int64_t utcTicks) const {
        return utcTicks + UtcOffsetTicks(utcTicks);
    }
    // A local wall time that occurs twice (autumn) maps to its first occurrence.
    std::int64_t LocalToUtc(std::int64_t localTicks) const;
};

// Offset of the named zone ("Asia/Tokyo"; empty: the process's own zone) at an instant.
std::int64_t ZoneOffsetTicks(const std::string& zone, std::int64_t utcTicks);

class SystemClock : public DeviceClock {
  public:
    std::int64_t UtcNowTicks() const override;
    std::int64_t UtcOffsetTicks(std::int64_t utcTicks) const override {
        return ZoneOffsetTicks("", utcTicks);
    }
};

// The system clock moved by a fixed amount, as a player who sets the device's date would (for
// trying rules bound to the wall clock: a training to come back to, the daily bonus).
class ShiftedClock : public SystemClock {
  public:
    explicit ShiftedClock(std::int64_t shiftTicks) : shift_(shiftTicks) {}
    std::int64_t UtcNowTicks() const override { return SystemClock::UtcNowTicks() + shift_; }

  private:
    std::int64_t shift_;
};

// A clock the test sets by hand, in a zone it names.
class FakeClock : public DeviceClock {
  public:
    explicit FakeClock(std::int64_t utcTicks = TicksFromCivil({2024, 4, 1, 3, 0, 0}),
                       std::string zone = "UTC")
        : utc_(utcTicks), zone_(std::move(zone)) {}
    std::int64_t UtcNowTicks() const override { return utc_; }
    std::int64_t UtcOffsetTicks(std::int64_t utcTicks) const override {
        return ZoneOffsetTicks(zone_, utcTicks);
    }
    void SetUtc(std::int64_t t) { utc_ = t; }
    void SetLocal(const CivilTime& local) { utc_ = LocalToUtc(TicksFromCivil(local)); }
    void Advance(double seconds) { utc_ += static_cast<std::int64_t>(seconds * kTicksPerSecond); }
    void SetZone(std::string zone) { zone_ = std::move(zone); }
    const std::string& zone() const { return zone_; }

  private:
    std::int64_t utc_;
    std::string zone_;
};

enum class SystemLanguage { English, Japanese, Other };

class DeviceInfo {
  public:
    virtual ~DeviceInfo() = default;
    virtual SystemLanguage systemLanguage() const = 0;
    virtual std::string deviceModel() const = 0;
    virtual std::string operatingSystem() const = 0;
    // Folder for temporary files such as the share image; created on demand.
    virtual std::string temporaryCachePath() const = 0;
    virtual Vec2 screenSize() const = 0;
    virtual RectF safeArea() const = 0;
    virtual void OpenURL(const std::string& url) = 0;
};

class DesktopDeviceInfo : public DeviceInfo {
  public:
    DesktopDeviceInfo();
    SystemLanguage systemLanguage() const override { return language_; }
    std::string deviceModel() const override { return model_; }
    std::string operatingSystem() const override { return os_; }
    std::string temporaryCachePath() const override;
    Vec2 screenSize() const override { return screen_; }
    RectF safeArea() const override { return {0, 0, screen_.x, screen_.y}; }
    void OpenURL(const std::string& url) override;
    void SetScreenSize(Vec2 s) { screen_ = s; }

  private:
    SystemLanguage language_;
    std::string model_, os_;
    Vec2 screen_{1280, 720};
};

class FakeDeviceInfo : public DeviceInfo {
  public:
    SystemLanguage language = SystemLanguage::English;
    std::string model = "TestDevice";
    std::string os = "TestOS 1.0";
    std::string cachePath = "/tmp";
    Vec2 screen{1280, 720};
    RectF safe{};  // empty: the whole screen
    std::vector<std::string> openedUrls;
    SystemLanguage systemLanguage() const override { return language; }
    std::string deviceModel() const override { return model; }
    std::string operatingSystem() const override { return os; }
    std::string temporaryCachePath() const override { return cachePath; }
    Vec2 screenSize() const override { return screen; }
    RectF safeArea() const override {
        return safe.w > 0 && safe.h > 0 ? safe : RectF{0, 0, screen.x, screen.y};
    }
    void OpenURL(const std::string& url) override { openedUrls.push_back(url); }
};

}  // namespace engine
