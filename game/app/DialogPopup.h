#pragma once
// The open and close of an in-screen dialog panel driven by its DialogScript: opening shows the
// panel and pops its box in with the background, taking taps once it stands; closing fades it out
// and switches it off. Real time, so a paused game still animates its dialogs.
namespace engine {
class CanvasGroup;
class GameObject;
class World;
}  // namespace engine

class DialogScript;

void BindDialogPopup(engine::World& w, DialogScript* dlg, engine::GameObject* root,
                     engine::CanvasGroup* group, engine::GameObject* box);
