#pragma once
// The settings screen's toggles: each reads and writes one profile setting, shows its on or off
// image, and re-writes the stored value when it starts.
#include "engine/Behaviour.h"

class DataManager;
class SoundManager;

class SettingToggleBase : public engine::Behaviour {
  public:
    // Scene values.
    engine::GameObject* imageOn = nullptr;
    engine::GameObject* imageOff = nullptr;

    virtual void OnClickButton() = 0;
    // Shown as on (the image follows it).
    virtual bool IsShownOn() const = 0;

  protected:
    void Start() override;
    // Re-writes the stored value through the profile's setter.
    virtual void Store() = 0;
    void Show();
    // The setter's value reaches the disk at once, whatever the store's own flush habits.
    void Flush();
    static DataManager* Data();
    SoundManager* Sound();
    void PlayButtonOn();
};

class BGMSettingButton : public SettingToggleBase {
  public:
    void OnClickButton() override;
    bool IsShownOn() const override;

  protected:
    void Store() override;
};

class SESettingButton : public SettingToggleBase {
  public:
    void OnClickButton() override;
    bool IsShownOn() const override;

  protected:
    void Store() override;
};

class AdsSettingButton : public SettingToggleBase {
  public:
    void OnClickButton() override;
    bool IsShownOn() const override;

  protected:
    void Store() override;
};

class RewardAdsSettingButton : public SettingToggleBase {
  public:
    void OnClickButton() override;
    bool IsShownOn() const override;

  protected:
    void Store() override;
};

class GoSupportSettingButton : public SettingToggleBase {
  public:
    void OnClickButton() override;
    // On only while the setting is on and the player owns a go-support item.
    bool IsShownOn() const override;

  protected:
    void Store() override;
};

class TrainingAlertSettingButton : public SettingToggleBase {
  public:
    void OnClickButton() override;
    bool IsShownOn() const override;

  protected:
    void Store() override;
};
