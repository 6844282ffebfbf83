#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

class QV09PLC;

// The hidden machine controller as the main screen loads it: never shown,
// loaded once by the main screen's load handler.
class HiddenController {
public:
    virtual ~HiddenController() = default;
    // Reads the controller's settings, opens the serial link and, when a
    // port opened, starts the machine cycle.
    virtual void load() = 0;
    // Whether the load opened a port, so that the machine cycle runs.
    virtual bool linked() const = 0;
    // The COM port in use, 0 when none opened.
    virtual int16_t portInUse() const = 0;
    // Why the linked PLC is not answering ("no reply on COM2"); empty while it answers.
    virtual QString linkTrouble() const { return QString(); }
    // Calls `changed` whenever linkTrouble() may have changed, as soon as the
    // link sees it (also inside a machine tick that waits for the PLC); an
    // empty function stops the calls.
    virtual void watchLinkTrouble(std::function<void()> changed) { (void)changed; }
};

// QV09PLC behind the main screen. `startCycle` runs the controller's cycle
// timer in the program once a port opened; tests leave it empty and tick
// the controller by hand.
class PlcController final : public HiddenController {
public:
    explicit PlcController(QV09PLC& plc, std::function<bool()> startCycle = {});

    void load() override;
    bool linked() const override;
    int16_t portInUse() const override;
    QString linkTrouble() const override;
    void watchLinkTrouble(std::function<void()> changed) override;

    QV09PLC& plc() const { return plc_; }

private:
    QV09PLC& plc_;
    std::function<bool()> startCycle_;
    bool loaded_ = false;
};

}  // namespace qv
