/*
 * Keeps one selected index and shows the focus object at that index. A click updates the selection
 * and then calls the callback, while SetSelectedItem called from code changes the highlight
 * without it.
 */
#include "game/screens/SegmentController.h"

#include "engine/ui/Ui.h"

void SegmentController::Start() {
    for (std::size_t i = 0; i < btnSegItems.size(); ++i)
        if (btnSegItems[i])
            btnSegItems[i]->onClick.Add([this, i] { OnClickSegmentItem(static_cast<int>(i)); });
    isStarted = true;
    // An index set before Start was only stored and is shown now; with -1 the focuses stay as they
    // were built.
    if (selectedIndex >= 0) ShowSelected();
}

void SegmentController::SetSelectedItem(int idx) {
    selectedIndex = idx;
    if (isStarted) ShowSelected();
}

void SegmentController::ShowSelected() {
    for (std::size_t i = 0; i < objFocuses.size(); ++i)
        if (objFocuses[i]) objFocuses[i]->SetActive(static_cast<int>(i) == selectedIndex);
}

void SegmentController::OnClickSegmentItem(int n) {
    if (isNoEventIfSelected && n == selectedIndex) return;
    SetSelectedItem(n);
    if (callbackOnClickSegmentItem) callbackOnClickSegmentItem(n);
}

void SegmentController::SetButtonInteractable(int index, bool isOn) {
    if (index >= 0 && index < NumberOfSegments() && btnSegItems[static_cast<std::size_t>(index)])
        btnSegItems[static_cast<std::size_t>(index)]->interactable = isOn;
}
