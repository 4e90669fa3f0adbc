#pragma once
// The diagnostic log. The application manager switches it off at start, as a shipped game does;
// tests and tools may capture it through the sink.
//
// Warnings are the other channel: trouble the player must hear about (a damaged or unwritable
// profile file, values kept in memory only, a profile recovered). They go out whether or not the
// log is on, to their own sink (stderr by default).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Logger {
  public:
    using Sink = std::function<void(std::string_view)>;
    Logger();
    void Log(std::string_view line) const {
        if (enabled_ && sink_) sink_(line);
    }
    void Warn(std::string_view line) const {
        if (warningSink_) warningSink_(line);
    }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    void SetWarningSink(Sink sink) { warningSink_ = std::move(sink); }

  private:
    bool enabled_ = true;
    Sink sink_;
    Sink warningSink_;
};

}  // namespace engine
