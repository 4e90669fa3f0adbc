/*
 * Builds popups from templates and shows the GUIDialog found inside; a missing template or dialog
 * ends the request quietly.
 */
#include "game/app/GUIController.h"

#include "engine/World.h"
#include "game/app/GUIDialog.h"

engine::GameObject* GUIController::Instantiate(engine::World& w, const GUITemplate& t) {
    if (!t) return nullptr;
    engine::GameObject* root = nullptr;
    {
        engine::World::BuildScope scope(w);
        root = t(w);
    }
    // The suffix matters beyond looks: GUIDialog compares its root's name with
    // "CanvasDialogHelp(Clone)" to decide whether to destroy it after the fade-out.
    if (root) root->SetName(root->name() + "(Clone)");
    return root;
}

void GUIController::ShowDialogHelp() {
    engine::GameObject* root = Instantiate(world(), dialogHelpTemplate);
    if (!root) return;
    if (auto* dlg = root->GetComponentInChildren<GUIDialog>(true)) dlg->ShowDialog();
}

void GUIController::ShowDialogMessage(const std::string& msg) {
    if (!objDialogMessageCanvas) {
        objDialogMessageCanvas = Instantiate(world(), dialogMessageTemplate);
        if (!objDialogMessageCanvas) return;
        if (auto* dlg = objDialogMessageCanvas->GetComponentInChildren<GUIDialog>(true))
            objPanelDialogMessage = &dlg->gameObject();
    }
    // Canvas and panel are kept apart because the dialog may sit on a child, which the search
    // finds even while inactive.
    if (!objPanelDialogMessage) return;
    if (auto* dlg = objPanelDialogMessage->GetComponent<GUIDialog>()) {
        dlg->SetMessageText(msg);
        dlg->ShowDialog();
    }
}
