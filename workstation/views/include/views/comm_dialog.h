#pragma once
// COMM_DIAG: the dialog for port, baud rate and parity. Its answers go to the
// owner's handleEvent: openingCommand when accepted, DO_COMM_CONNECT for Connect.

#include <cstdint>

#include "kit/window.h"

class CommDialog : public kit::UIW_WINDOW {
public:
    // Opens with these settings marked in the three lists.
    CommDialog(kit::UI_WINDOW_OBJECT* owner, std::int16_t portIndex, std::int32_t baud,
               std::int16_t parity);
    ~CommDialog() override;
    int handleEvent(const kit::KitEvent& event) override;

    kit::UI_WINDOW_OBJECT* owner;
    std::int16_t openingCommand = 0;
    // The pending settings, read by the owner when the dialog answers.
    std::int16_t portIndex;
    std::int32_t baud;
    std::int16_t parity;
};
