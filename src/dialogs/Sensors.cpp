/*
 * Takes over the application's idle event while the window is visible and reads the reader's input
 * word once per idle call, with a pause after each read. FormShow stores the handler it finds and
 * installs SensorsIdle, which still calls the stored one; FormHide puts it back. Two flags steer
 * this: polling_ says that the idle event is taken over, TestOK that reads are still wanted. After
 * a failed read the takeover goes on without reads until the window is hidden, and showing it
 * again starts afresh.
 */
#include "Sensors.h"

#include "Klx45Dll.h"
#include "LcUnitXE.h"
#include "Polling.h"
#include "RUtils.h"
#include "Settings.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmSensors* frmSensors = nullptr;

namespace {

TLabel* NewLabel(const QString& name, const QString& caption, QWidget* parent) {
    auto* label = new TLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TfrmSensors::TfrmSensors(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSensors"));
    SetCaption(QStringLiteral("Test sensors state"));
    SetFixedClientSize(480, 170);
    // No system menu and no close box: "Close" (or Esc) ends the test.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    grbCh1 =
        CreateChannel("grbCh1", QStringLiteral("Channel 1"), lblCAR1, "lblCAR1", lblDC1, "lblDC1");
    grbCh2 =
        CreateChannel("grbCh2", QStringLiteral("Channel 2"), lblCAR2, "lblCAR2", lblDC2, "lblDC2");

    btnCancel = CreateCloseButton("btnCancel", this);

    sbrStatus = CreateStatusBar(this, {200, 272});

    auto* channels = new QHBoxLayout;
    channels->setSpacing(12);
    channels->addWidget(grbCh1);
    channels->addWidget(grbCh2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 8);
    body->setSpacing(10);
    body->addLayout(channels);
    body->addStretch(1);
    body->addLayout(buttons);
    LayOutAboveStatusBar(this, body, sbrStatus);

    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
}

// One channel's box: the car sensor's row above the gate sensor's.
TGroupBox* TfrmSensors::CreateChannel(const char* name, const QString& caption, TLabel*& car,
                                      const char* carName, TLabel*& gate, const char* gateName) {
    auto* box = new TGroupBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    const QString carLabel = QString::fromLatin1(carName);
    const QString gateLabel = QString::fromLatin1(gateName);
    // Unknown until the first read: "off" would be a state the reader never gave.
    car = NewLabel(carLabel, ResText(SValueUnknown), box);
    gate = NewLabel(gateLabel, ResText(SValueUnknown), box);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->addWidget(
        NewLabel(carLabel + QStringLiteral("Caption"), QStringLiteral("Car sensor"), box), 0, 0);
    grid->addWidget(car, 0, 1);
    grid->addWidget(
        NewLabel(gateLabel + QStringLiteral("Caption"), QStringLiteral("Gate sensor"), box), 1, 0);
    grid->addWidget(gate, 1, 1);
    for (TLabel* state : {car, gate}) {
        QFont bold = state->font();
        bold.setBold(true);
        state->setFont(bold);
        state->setMinimumWidth(40);
        state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return box;
}

void TfrmSensors::FormShow() {
    // A second takeover would store this window's own handler as the earlier one, and SensorsIdle
    // would then call itself without end.
    if (polling_)
        return;
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    TestOK = true;
    sbrStatus->Panel(0)->SetText(ResText(STestInProgress));
    // Must be fetched before SetOnIdle replaces it, or there would be nothing to give back on
    // hiding.
    StoredHandler = platform::Application()->OnIdle();
    polling_ = true;
    platform::Application()->SetOnIdle(
        [this](QObject* sender, bool& done) { SensorsIdle(sender, done); });
    btnCancel->setFocus();
}

void TfrmSensors::SensorsIdle(QObject*, bool& done) {
    if (TestOK) {
        std::uint16_t state = 0;
        if (ShowStatus(GetInputsState(AppSettings.Rs485Addr, &state)) == dsOK)
            ShowInputs(state);
        else
            TestOK = false;
    } else {
        // No more reads follow, so the labels keep the last states and panel 1 the status that
        // ended the test.
        sbrStatus->Panel(0)->SetText(ResText(STestStopped));
    }
    // The window can be closed while messages are handled in the read or the pause; polling_ is
    // passed so that this is noticed. The stored handler is not called then, as FormHide has
    // already made it the application's own again.
    if (!PauseWithMessages(10, 20, polling_))
        return WakeAfterClose(done);
    if (StoredHandler)
        StoredHandler(this, done);
    // Set last, so that whatever the stored handler left in done cannot end the polling.
    done = false;
}

std::uint16_t TfrmSensors::ShowStatus(std::uint16_t stat) {
    sbrStatus->Panel(1)->SetText(StatusText(stat));
    platform::Application()->ProcessMessages();
    return stat;
}

// Each input is one bit, the gate sensor below the car sensor in both channels. A state of 6
// (binary 0110) has bits 1 and 2 set, so lblCAR1 and lblDC2 get the word for 1, lblDC1 and lblCAR2
// the word for 0. Higher bits are ignored.
void TfrmSensors::ShowInputs(std::uint16_t state) {
    const QString states = platform::LoadResString(&SSensorStates);
    const auto show = [&](TLabel* label, int bit) {
        label->SetCaption(PickWord01(states, (state >> bit) & 1));
    };
    show(lblDC1, 0);
    show(lblCAR1, 1);
    show(lblDC2, 2);
    show(lblCAR2, 3);
}

void TfrmSensors::FormHide() {
    // Without a takeover there is nothing to give back, and StoredHandler could be empty or left
    // from an earlier showing.
    if (!polling_)
        return;
    polling_ = false;
    platform::Application()->SetOnIdle(StoredHandler);
}
