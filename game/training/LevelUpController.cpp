/*
 * Turns training XP into statistic points in two stages: plus and minus only move a row's addNum
 * and the reserved useXP, and OnClickLevelUp writes the result to DataManager. SetParameterString
 * reloads values, caps and totals and clears the rows; SetTextTrainingPoints then works out from
 * those totals what can still be bought, so it has to run second. Each row's LateUpdate turns
 * these numbers into its text and button states. Between clicks useXP equals the pending points
 * times levelUpValue.
 */
#include "game/training/LevelUpController.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AttentionPulse.h"
#include "game/app/DialogScript.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/training/ParameterPanelScript.h"

// Plus needs both points left to buy and room under this row's own cap. A value of 48 with 2
// pending and a cap of 50 shows 50, with plus off and minus on.
void ParameterScript::LateUpdate() {
    if (textParaPoint) textParaPoint->text = std::to_string(paraNum + addNum);
    if (btnMinus) btnMinus->interactable = addNum > 0;
    if (btnPlus) btnPlus->interactable = isPlusInteractable && paraNum + addNum < max;
}

void LevelUpController::Start() {
    sm = SoundManager::FindInstance(world());
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    playerSelectNum = dm->charaSelectNum;
    levelUpValue = dm->GetXpFor1Pt(playerSelectNum);
    if (textXpPt) textXpPt->text = std::to_string(levelUpValue) + "xp = 1pt";
    SetParameterString();
    SetTextTrainingPoints(false);
}

void LevelUpController::PlaySE(int n) {
    if (sm) sm->PlaySE(n);
}

void LevelUpController::SetOKButton() {
    if (buttonLevelUpOK) buttonLevelUpOK->interactable = useXP > 0;
}

// Leaves useXP alone, so a caller dropping additions must zero it first, or OK stays enabled. The
// totals count a statistic even when its row is missing.
void LevelUpController::SetParameterString() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    nowPointAllParam = 0;
    maxPointAllParam = 0;
    for (int i = 0; i < 4; ++i) {
        ParameterScript* row = parameterScripts[static_cast<std::size_t>(i)];
        const auto type = static_cast<ParameterType>(i);
        const int value = dm->GetCharaParameter(playerSelectNum, type);
        const int cap = dm->GetCharaParameterMax(playerSelectNum, type);
        nowPointAllParam += value;
        maxPointAllParam += cap;
        if (row) {
            row->paraNum = value;
            row->max = cap;
        }
    }
    SetSliderValue();
    for (ParameterScript* row : parameterScripts)
        if (row) row->addNum = 0;
    points = 0;
    SetOKButton();
}

void LevelUpController::SetSliderValue() {
    if (!pps) return;
    for (int i = 0; i < 4; ++i)
        if (ParameterScript* row = parameterScripts[static_cast<std::size_t>(i)])
            pps->SetSliderParameter(playerSelectNum, row->paraNum, static_cast<ParameterType>(i));
}

void LevelUpController::SetTextTrainingPoints(bool isDialog) {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    const int xp = dm->GetTrainingPoints(playerSelectNum) - useXP;
    // Whole points only, after the reserved XP: 250 XP at a price of 100 with 100 reserved leaves
    // 150, which is 1 point. A price of 0 gives 0 points instead of a division by zero.
    int pts = levelUpValue == 0 ? 0 : xp / levelUpValue;
    if (isDialog) {
        int sum = 0;
        for (ParameterScript* row : parameterScripts)
            if (row) sum += row->paraNum + row->addNum;
        // Points beyond the combined caps cannot be placed: with caps of 400 in all and 398 used,
        // 5 affordable points show as 2.
        if (pts + sum > maxPointAllParam) pts = maxPointAllParam - sum;
        if (textAvailablePointInDialog) textAvailablePointInDialog->text = std::to_string(pts);
        Log("pt:" + std::to_string(pts) + " nowPtAll:" + std::to_string(sum));
    } else {
        if (pts + nowPointAllParam > maxPointAllParam) pts = maxPointAllParam - nowPointAllParam;
        if (textXp) textXp->text = maxPointAllParam == nowPointAllParam ? "---" : FormatGrouped(xp);
        if (textAvailablePointInDialog) textAvailablePointInDialog->text = std::to_string(pts);
        if (textAvailablePoints) textAvailablePoints->text = std::to_string(pts);
        // Only the view outside the dialog touches this button, so reserving the last point does
        // not hide it while the dialog is open.
        if (buttonStatusUp) buttonStatusUp->gameObject().SetActive(pts > 0);
    }
    for (ParameterScript* row : parameterScripts)
        if (row) row->isPlusInteractable = pts > 0;
}

void LevelUpController::OnClickStatusUp() {
    // OnCloseDialog clears this flag; until then further clicks change nothing here.
    if (isOpenedStatusUpDialog) return;
    isOpenedStatusUpDialog = true;
    SetParameterString();
    // Drops additions left from a dialog closed without confirming, together with their reserved
    // XP.
    OnClickLevelUpCancel();
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (animStatusUp) animStatusUp->Stop();
    if (DataManager* dm = DataManager::Instance) {
        if (dm->tutorialMode == 1) {
            dm->NextTutorial();
            dm->NextTutorial();
        } else if (dm->tutorialMode == 2) {
            dm->NextTutorial();
        }
        if (objTutorialStatusUpNote) objTutorialStatusUpNote->SetActive(dm->tutorialMode == 3);
    }
    if (AdsManager::Instance) AdsManager::Instance->HideBanner();
}

void LevelUpController::OnClickParameterAdd(int n) {
    DataManager* dm = DataManager::Instance;
    if (!dm || n < 0 || n > 3) return;
    int pending = 0;
    for (ParameterScript* row : parameterScripts)
        if (row) pending += row->addNum;
    ParameterScript* row = parameterScripts[static_cast<std::size_t>(n)];
    // The rows draw on one XP pool, so pending points of all of them count: 250 XP at 100 each
    // allows a second point (50 left) but not a third (-50).
    const bool affordable =
        dm->GetTrainingPoints(playerSelectNum) - (pending + 1) * levelUpValue >= 0;
    if (affordable && row &&
        row->paraNum + row->addNum <
            dm->GetCharaParameterMax(playerSelectNum, static_cast<ParameterType>(n))) {
        row->addNum += 1;
        useXP += levelUpValue;
    }
    PlaySE(static_cast<int>(SEID::ButtonOn));
    SetTextTrainingPoints(true);
    SetOKButton();
}

void LevelUpController::OnClickParameterMin(int n) {
    if (n < 0 || n > 3) return;
    ParameterScript* row = parameterScripts[static_cast<std::size_t>(n)];
    if (row && row->addNum > 0) {
        row->addNum -= 1;
        useXP -= levelUpValue;
    }
    PlaySE(static_cast<int>(SEID::ButtonBack));
    SetTextTrainingPoints(true);
    SetOKButton();
}

void LevelUpController::OnClickLevelUp() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    // Read before the loop, which zeroes useXP.
    const bool bought = useXP != 0;
    PlaySE(static_cast<int>(bought ? SEID::LevelUp : SEID::ButtonOn));
    for (int i = 0; i < 4; ++i) {
        ParameterScript* row = parameterScripts[static_cast<std::size_t>(i)];
        if (!row) continue;
        const int value = row->paraNum + row->addNum;
        dm->SetCharaParameter(playerSelectNum, static_cast<ParameterType>(i), value);
        // The reserved XP goes once, with the first row; the later rows deduct nothing.
        dm->AddTrainingPoints(playerSelectNum, -useXP);
        useXP = 0;
        row->paraNum = value;
        row->addNum = 0;
    }
    SetParameterString();
    SetTextTrainingPoints(false);
    if (bought && onLevelUp) onLevelUp();
}

// Also serves as the dialog's reset, so it closes nothing. useXP is zeroed before
// SetParameterString, which sets the OK button from it.
void LevelUpController::OnClickLevelUpCancel() {
    for (ParameterScript* row : parameterScripts)
        if (row) row->addNum = 0;
    useXP = 0;
    SetParameterString();
    SetTextTrainingPoints(false);
}

// Pending additions stay in the rows, unstored, until the next opening discards them.
void LevelUpController::OnCloseDialog() {
    isOpenedStatusUpDialog = false;
}
