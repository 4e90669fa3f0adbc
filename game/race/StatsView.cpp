/*
 * Shows one race's figures with its speed and stamina curves on a panel over the result, and can
 * draw a best run's curves behind them. BuildStatsView comes first: it makes the hidden panel with
 * its charts, texts and buttons and stores pointers to them in the StatsView. Fill then writes a
 * race through those pointers, and can run again because it first removes the lines of the call
 * before. The curves are rows of small Image bars whose heights come from SpeedAt and StaminaAt,
 * while the texts show rounded StatsFigures.
 */
#include "game/race/StatsView.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/TextFormat.h"
#include "game/app/UiStyle.h"

using namespace engine;
using namespace ui_style;

namespace {
// Gives the nearest multiple of unit, with halves going away from zero; unit must not be 0.
float Round(float v, float unit) {
    return std::round(v / unit) * unit;
}

// Finds the first sample at or beyond distance by binary search, so samples must be sorted by
// rising distance. With samples at 0, 10 and 20, a distance of 12 gives index 2, and so does 25,
// because past the end the last sample stands. There must be at least one sample, or size() - 1
// would wrap round.
std::size_t SampleAt(const RaceStats& s, float distance) {
    auto it = std::lower_bound(s.samples.begin(), s.samples.end(), distance,
                               [](const RaceSample& a, float d) { return a.distance < d; });
    if (it == s.samples.end()) return s.samples.size() - 1;
    return static_cast<std::size_t>(it - s.samples.begin());
}
}  // namespace

StatsFigures StatsFigures::Of(const RaceStats& s) {
    StatsFigures f;
    if (s.reaction) f.reaction = Round(*s.reaction, 0.01f);
    // Scaling comes before rounding so the rounding error is not multiplied too: 9.5 becomes
    // 33.915 and then 33.9.
    f.topSpeed = Round(s.topSpeed * 3.57f, 0.1f);
    f.maxCombo = s.maxCombo;
    f.tapsPerSecond = Round(s.tapsPerSecond, 0.1f);
    f.misses = s.misses;
    return f;
}

// The empty check has to come before SampleAt, which has no valid index to return for an empty
// list.
float StatsView::SpeedAt(const RaceStats& s, float distance) {
    return s.samples.empty() ? 0 : s.samples[SampleAt(s, distance)].speed;
}

float StatsView::StaminaAt(const RaceStats& s, float distance) {
    return s.samples.empty() ? 0 : s.samples[SampleAt(s, distance)].stamina;
}

// Draws one curve as a new object under chart. A null chart or a race without samples draws
// nothing.
void StatsView::Plot(RectTransform* chart, const RaceStats& s, bool speed, Color c,
                     const std::string& name) {
    if (!chart || s.samples.empty()) return;
    World& w = world();
    // sizeDelta is the real size only while the chart's two anchors coincide, as Chart sets them.
    const Vec2 size = chart->sizeDelta;
    auto y = [&](float distance) {
        // Speed is mapped from kSpeedMin..kSpeedMax to 0..1, while stamina is used as a fraction
        // already. The clamp below keeps values outside the range on the chart's edge.
        const float v = speed ? (SpeedAt(s, distance) - kSpeedMin) / (kSpeedMax - kSpeedMin)
                              : StaminaAt(s, distance);
        return std::clamp(v, 0.0f, 1.0f) * size.y;
    };
    GameObject* line = w.CreateObject(name, &chart->gameObject());
    auto* lrt = line->AddComponent<RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    // Stretched over the whole chart, so the segments can be placed from its lower left corner.
    lrt->sizeDelta = {0, 0};
    // Remembered so the next Fill can destroy it; the segments hang under this object and need no
    // entry of their own.
    lines_.push_back(line);
    // Each segment joins the value at its left edge to the value at its right edge.
    for (float x = 0; x < size.x; x += kSegment) {
        // Pixels become metres along the course: on a chart 476 wide, x = 238 is half of kCourse.
        // The min stops the last segment from reading beyond the finish when the width is no
        // multiple of kSegment.
        const float d0 = x / size.x * kCourse,
                    d1 = std::min(x + kSegment, size.x) / size.x * kCourse;
        const float y0 = y(d0), y1 = y(d1);
        GameObject* seg = w.CreateObject("Segment", line);
        auto* rt = seg->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        // The bar is upright, not rotated: it spans both heights plus half the thickness at either
        // end. From y0 = 50 to y1 = 60 it is 10 + kThickness tall, and a flat stretch still shows
        // at kThickness.
        rt->anchoredPosition = {x, std::min(y0, y1) - kThickness * 0.5f};
        rt->sizeDelta = {kSegment, std::abs(y1 - y0) + kThickness};
        auto* img = seg->AddComponent<Image>();
        img->color = c;
        img->raycastTarget = false;
    }
}

// A null best leaves only this race's curves and hides the best run's legend entry. The figures
// below the charts come from race alone.
void StatsView::Fill(const RaceStats& race, const RaceStats* best) {
    for (GameObject* l : lines_) world().Destroy(l);
    lines_.clear();
    // The best run first, so this race's lines lie over it.
    if (best) {
        Plot(speedChart, *best, true, kBestRun, "BestSpeed");
        Plot(staminaChart, *best, false, kBestRun, "BestStamina");
    }
    Plot(speedChart, race, true, kThisRace, "RaceSpeed");
    Plot(staminaChart, race, false, kThisRace, "RaceStamina");
    if (legendBest) legendBest->SetActive(best != nullptr);

    const StatsFigures f = StatsFigures::Of(race);
    const char* sec = jp ? " 秒" : " s";
    // An unset reaction shows dashes. A negative one is labelled a false start and keeps its minus
    // sign, so -0.12 reads "false start -0.12 s".
    if (textReaction)
        textReaction->text = !f.reaction       ? "---"
                             : *f.reaction < 0 ? std::string(jp ? "フライング " : "false start ") +
                                                     FormatFloat(*f.reaction, 2) + sec
                                               : FormatFloat(*f.reaction, 2) + sec;
    if (textTopSpeed) textTopSpeed->text = FormatFloat(f.topSpeed, 1);
    if (textCombo) textCombo->text = std::to_string(f.maxCombo);
    if (textTapRate) textTapRate->text = FormatFloat(f.tapsPerSecond, 1);
    if (textMisses) textMisses->text = std::to_string(f.misses);
}

namespace {
// Makes a titled frame and returns the plotting area inside it, which is what Plot draws into, not
// the frame.
RectTransform* Chart(World& w, GameObject* card, const std::string& name, const char* title,
                     Vec2 pos, Vec2 size) {
    Image* frame = MakePanel(w, card, name, {0.5f, 1}, pos, size, Color{1, 1, 1, 0.95f}, 10);
    frame->outlineColor = kPanelEdge;
    frame->outlineWidth = 2;
    frame->raycastTarget = false;
    FitOneLine(MakeText(w, &frame->gameObject(), "Title", title, 22, {0.5f, 1}, {0, -18},
                        {size.x, 28}, kInk, true));
    MakeText(w, &frame->gameObject(), "Start", "0 m", 18, {0, 0}, {30, 16}, {80, 24}, kInk);
    MakeText(w, &frame->gameObject(), "Finish", "100 m", 18, {1, 0}, {-40, 16}, {80, 24}, kInk);
    // The plotting area, inset from the frame.
    GameObject* plot = w.CreateObject("Plot", &frame->gameObject());
    auto* rt = plot->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->anchoredPosition = {0, -10};
    // A 500 by 290 frame gives a plot of 476 by 234. The shift of 10 downwards leaves more room
    // above it, for the title.
    rt->sizeDelta = {size.x - 24, size.y - 56};
    return rt;
}
}  // namespace

// The panel goes under overlay and the button that opens it under result. The charts stay empty
// and the figures show dashes until Fill is called on the returned view.
StatsView* BuildStatsView(World& w, GameObject* result, GameObject* overlay, bool jp) {
    Lang L{jp};
    GameObject* panel = MakeGroup(w, overlay, "PanelStats");
    Image* dim = panel->AddComponent<Image>();
    dim->color = Color{0, 0, 0, 0.55f};  // catches taps meant for the result underneath
    auto* view = panel->AddComponent<StatsView>();
    view->jp = jp;
    Image* card = MakePanel(w, panel, "StatsCard", {0.5f, 0.5f}, {0, 0}, {1060, 600}, kPanel, 24);
    card->outlineColor = kPanelEdge;
    card->outlineWidth = 4;
    GameObject* c = &card->gameObject();
    MakeText(w, c, "Title", L("レースの記録", "Stats"), 34, {0.5f, 1}, {0, -36}, {600, 44}, kInk,
             true);
    // The two charts are 524 apart and 500 wide, which leaves a gap of 24 between them.
    view->speedChart = Chart(w, c, "ChartSpeed", L("スピード", "Speed"), {-262, -240}, {500, 290});
    view->staminaChart =
        Chart(w, c, "ChartStamina", L("スタミナ", "Stamina"), {262, -240}, {500, 290});
    // Legend.
    auto legend = [&](const std::string& name, const char* label, Color col, float x) {
        // Swatch and label share this parent, so Fill can show or hide the best run's entry with
        // one SetActive.
        GameObject* g = w.CreateObject(name, c);
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->anchoredPosition = {x, -412};
        rt->sizeDelta = {240, 30};
        MakePanel(w, g, "Swatch", {0, 0.5f}, {20, 0}, {36, 8}, col, 3);
        Text* t = MakeText(w, g, "Label", label, 22, {0, 0.5f}, {140, 0}, {190, 30}, kInk);
        t->alignment = TextAlign::MiddleLeft;
        return g;
    };
    legend("LegendRace", L("今回のレース", "This race"), StatsView::kThisRace, -260);
    view->legendBest = legend("LegendBest", L("ベストラン", "Best run"), StatsView::kBestRun, 40);
    // The figures in one row.
    struct Figure {
        const char* name;
        const char* label;
        // Points at the view's own field, so the loop below can store each text it makes straight
        // into the view.
        Text** out;
    };
    const Figure figures[] = {
        {"Reaction", L("スタート反応", "Start reaction"), &view->textReaction},
        {"TopSpeed", L("最高スピード", "Top speed"), &view->textTopSpeed},
        {"Combo", L("最大コンボ", "Max combo"), &view->textCombo},
        {"TapRate", L("タップ/秒", "Taps per second"), &view->textTapRate},
        {"Misses", L("ミス", "Misses"), &view->textMisses},
    };
    // Columns stand at -420, -210, 0, 210 and 420, and texts 200 wide leave 10 between neighbours.
    // The bound must match the length of figures.
    for (int i = 0; i < 5; ++i) {
        const float x = -420.0f + 210.0f * static_cast<float>(i);
        FitOneLine(MakeText(w, c, std::string("Label") + figures[i].name, figures[i].label, 20,
                            {0.5f, 0}, {x, 100}, {200, 28}, kInk));
        *figures[i].out = FitOneLine(MakeText(w, c, std::string("Stat") + figures[i].name, "---",
                                              30, {0.5f, 0}, {x, 66}, {200, 40}, kInk, true));
    }
    Text* lbl = nullptr;
    Button* close = MakeButton(w, c, "ButtonStatsClose", L("とじる", "Close"), {0.5f, 0}, {0, 0},
                               {220, 56}, false, lbl);
    close->gameObject().GetComponent<RectTransform>()->anchoredPosition = {0, 12};
    close->cancel = true;
    // Closing only hides the panel, so the filled charts are still there when it is opened again.
    close->onClick.Add([panel] { panel->SetActive(false); });
    panel->SetActive(false);

    Button* open = MakeButton(w, result, "ButtonStats", L("レースの記録", "Stats"), {0, 1},
                              {195, -440}, {250, 64}, false, lbl);
    // This button lives under result but holds a plain pointer to panel, so the panel must exist
    // for as long as the button can be pressed.
    open->onClick.Add([panel] { panel->SetActive(true); });
    view->openButton = &open->gameObject();
    return view;
}
