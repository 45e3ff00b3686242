#pragma once
// GET_CONFIG_DIAG (which setup to read: 0 the present one, 1..7 a stored one) and
// SEND_CONFIG_DIAG (which memory 1..7 receives the shown setup). On acceptance
// each calls its owner's handleEvent with openingCommand; the owner reads
// chosenSetup and deletes the dialog. Cancel closes the dialog and tells nobody.

#include <cstdint>

#include "kit/window.h"

// Codes of the dialogs' buttons (ENTER and ESC map to them too).
constexpr std::int16_t GETCFG_ACCEPT = 10411;
constexpr std::int16_t GETCFG_CANCEL = 10412;
constexpr std::int16_t SENDCFG_ACCEPT = 10421;
constexpr std::int16_t SENDCFG_CANCEL = 10422;
// The object whose focus turns ENTER into cancel (the Cancel button).
constexpr int CONFIG_DIALOG_CANCEL_BUTTON = 13;

class GetConfigDialog : public kit::UIW_WINDOW {
public:
    explicit GetConfigDialog(kit::UI_WINDOW_OBJECT* owner);
    ~GetConfigDialog() override;
    int handleEvent(const kit::KitEvent& event) override;
    // chosenSetup := the value of the first marked radio button, 0 when none is.
    void selectedSetup();

    kit::UI_WINDOW_OBJECT* owner;
    std::int16_t openingCommand = 0;
    std::int16_t chosenSetup = 0;
};

class SendConfigDialog : public kit::UIW_WINDOW {
public:
    explicit SendConfigDialog(kit::UI_WINDOW_OBJECT* owner);
    ~SendConfigDialog() override;
    int handleEvent(const kit::KitEvent& event) override;
    void selectedSetup();

    kit::UI_WINDOW_OBJECT* owner;
    std::int16_t openingCommand = 0;
    std::uint8_t chosenSetup = 0; // 1..7, 0 when no button is marked
};
