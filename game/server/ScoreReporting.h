#pragma once
// Reporting the best time and the versus wins to the rankings: a value is sent once per
// improvement and again at each trigger until the server confirms it; never on a timer. Owned by
// AppManager, whose Report...ToGameService operations call it.
class AppManager;

class ScoreReporting {
  public:
    explicit ScoreReporting(AppManager& app) : app_(app) {}
    void ReportTime();
    void ReportWins();

  private:
    AppManager& app_;
};
