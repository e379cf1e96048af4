// The main window: the reader's facts on the left, one page per reader mode
// and the program options on the right, the menu with every command, and the
// status bar through which the reader's answers are shown.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Klx45Dll.h"
#include "ResString.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FleetRecorder;
struct TOnDemandWindows;

// The reader as last read; program-wide, zero until the first read-out.
struct TReaderParams {
    std::uint16_t Mode;
    QString IpAddr;
    std::uint8_t RsAddr;
    std::uint8_t Serial[KLX_SERIAL_BUFFER];
};

struct ChannelParams {
    std::uint16_t Active;
    std::uint16_t MemTime; // tenths of a second
    std::uint16_t Dumping; // dB
};

extern TReaderParams ReaderParams;
extern TReaderVersion ReaderVersion;
extern std::array<ChannelParams, 2> ChannelParam;
extern std::array<TAccessConfig, 2> AccessConfig;

class TfrmMain : public TForm {
    Q_OBJECT

public:
    // Mode codes double as page indexes of pgcScreens.
    enum Page { pgMonitoring, pgOneTouch, pgOnTheFly, pgNoGate, pgStandard, pgProgOption };

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    std::uint16_t ShowStatus(std::uint16_t stat);
    void UpdateStatus(int useRs);
    void ShowReaderParams();

    // The RS-485 address of the left panel; the network window shows a new one.
    TLabel* lblReaderRs485;

private:
    // The controls of one channel on one mode page.
    struct ChannelControls {
        TCheckBox* active = nullptr; // none on the On the fly page
        TUpDown* memTime = nullptr;
        TUpDown* dumping = nullptr;
    };
    struct OneTouchAccess {
        TUpDown* waitTag;
        TCheckBox *checkOpposit, *carSensInv, *useButton, *delProcessed;
    };
    struct NoGateAccess {
        TCheckBox *checkOpposit, *useButton;
    };
    struct StandardAccess {
        TCheckBox *checkOpposit, *carSensor, *carSensInv, *gateSens, *gateSensInv, *useButton,
            *lockWhileAccess, *resetByDc;
        TUpDown *carWaitTime, *accWaitTime, *gateWaitTime, *accDefaultTime;
    };

    void CreateActions();
    void CreateMenu();
    QWidget* CreateReaderPanel();
    QWidget* CreateModePanel();
    TTabSheet* CreateModePage(Page page, const QString& name, const QString& title);
    TTabSheet* CreateOptionsPage();
    TUpDown* CreateNumberField(QGridLayout* grid, int row, const QString& caption,
                               const QString& udName, const QString& edtName, int min, int max,
                               int position);
    TCheckBox* CreateCheckBox(QGridLayout* grid, int row, const QString& name,
                              const QString& caption, bool checked);
    TAction* CreateAction(const QString& name, const QString& caption, const QString& hint,
                          std::function<void()> handler);

    // The first failing call of a command, which the command ends showing;
    // no message for a read, whose values the left panel shows as unknown.
    struct TFailure {
        std::uint16_t status = dsOK;
        QString message;
        // Keeps stat and its message unless stat is 0 or a failure is kept.
        void Keep(std::uint16_t stat, const QString& text);
        // Keeps a failure of the call that does `what`: "<what> failed: <status>".
        void Failed(std::uint16_t stat, const platform::TResStringRec& what);
    };
    // One write of an activation: what it writes, for the messages, and the call.
    struct TWrite {
        QString what;
        std::function<std::uint16_t()> call;
    };
    // The writes of an activation after its first failure, as they went.
    struct TAfterFailure {
        QStringList sent, failed, notSent;
    };
    bool Written(std::uint16_t stat, const QString& what);
    bool WriteInTurn(const std::vector<TWrite>& writes);
    QString ActivationMessage() const;
    // The status bar's note that the fleet inventory was not reached.
    void ShowFleetNote();
    bool ReadOk(std::uint16_t stat);
    void Report(const TFailure& failure);

    void FormCreate();
    void LoadInterfaceLanguage();
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormClose();

    std::uint16_t StartConnection(int useRs);
    bool ConnectionAddressesRead() const;
    void ReportBadAddresses(const QString& fileName);
    void cbxSelectLanguageChange();
    void rgrInterfaceTypeClick();
    void cbxAutoStoreSettingsClick();

    void actReadReaderExecute();
    void ReadReaderAfter(std::uint16_t failed);
    void ReadAndShowReaderParams();
    bool ReadReaderParams();
    bool ReadAccessConfig();
    void ShowChannelParams();
    void ShowAccessParams();
    void ShowReaderValue(TUpDown* ud, std::uint16_t value, int unit);
    std::uint16_t FieldValue(const TUpDown* ud, int unit) const;

    void ShowPage(Page page);
    void actMonitoringExecute() { ShowPage(pgMonitoring); }
    void actOneTouchExecute() { ShowPage(pgOneTouch); }
    void actOnTheFlyExecute() { ShowPage(pgOnTheFly); }
    void actNoGateExecute() { ShowPage(pgNoGate); }
    void actExtendedExecute() { ShowPage(pgStandard); }
    void actProgramOptionsExecute() { ShowPage(pgProgOption); }
    void edtMemTimeMon1KeyPress(QChar& key);
    void actActivateExecute();
    void ActivatePage(Page page);
    // Memory times in tenths of a second, as the reader holds them.
    bool WriteChannelParams(std::uint16_t active1, std::uint16_t memTime1, std::uint16_t dumping1,
                            std::uint16_t active2, std::uint16_t memTime2, std::uint16_t dumping2);
    bool WriteChannelParamsOf(Page page);
    bool WriteAccessConfig();
    void ActivateWithAccess(Page page);

    void actLoadSettingsExecute();
    void actSaveSettingsExecute();
    void actSaveReaderConfigExecute();
    void actApplyReaderConfigExecute();
    void actSetDefaultParamsExecute();
    void actSetWebPwdExecute();
    void actClearWebPwdExecute();
    void actFleetInventoryExecute();
    void actCommissionExecute();
    // The module of the windows above, or nullptr once the user is told why not.
    const TOnDemandWindows* OpenOnDemandWindows();
    void actFileExitExecute();

    void actAddressSetupExecute();
    void ShowTool(TForm* form);
    void StoreNetworkEdits();
    std::uint16_t Addr() const;

    TActionList* alActions;
    TAction *actProgramOptions, *actLoadSettings, *actSaveSettings, *actFileExit;
    TAction *actSaveReaderConfig, *actApplyReaderConfig, *actFleetInventory;
    TAction *actMonitoring, *actOnTheFly, *actOneTouch, *actNoGate, *actExtended;
    TAction *actAudit, *actSetDateTime, *actFindReaders, *actReadReader, *actTestSensors,
        *actRadioTest, *actCommission, *actClearWebPwd, *actSetWebPwd, *actSetRelayParams,
        *actSetDefaultParams, *actLookTagsInStack, *actHelpAbout, *actActivate, *actAddressSetup,
        *actSetRadioParamsHidden;

    TMainMenu* mnuMain;
    TLabel *lblReaderMode, *lblReaderVersion, *lblReaderSerial, *lblReaderIp, *lblHostIp;
    std::array<TLabel*, 2> lblChActive{}, lblChMemTime{}, lblChDumping{};

    TPageControl* pgcScreens;
    TButton* btnSave;
    std::array<std::array<ChannelControls, 2>, 5> channels{};
    std::array<OneTouchAccess, 2> oneTouch{};
    std::array<NoGateAccess, 2> noGate{};
    std::array<StandardAccess, 2> standard{};

    TComboBox* cbxSelectLanguage;
    TRadioGroup* rgrInterfaceType;
    TCheckBox* cbxAutoStoreSettings;
    TButton* btnAddressSetup;
    TStatusBar* sbrStatus;

    TOpenDialog* OpenDialog;
    TOpenDialog* SaveDialog;

    bool busy_ = false;
    bool fleetNoteHeld_ = false; // shown once the running command ends
    // The last Ethernet start was refused for a host or reader address.
    bool addressesHeldBack_ = false;
    TFailure failure_; // of the running read-out or activation
    // The reader's value of a number field, in the reader's units, and the
    // text the field showed for it.
    struct THeldValue {
        std::uint16_t value;
        QString shown;
    };
    QHash<const TUpDown*, THeldValue> heldValues_;
    TAfterFailure afterFailure_;
    // The access records hold what the reader gave or took: read or written.
    std::array<bool, 2> accessKnown_{};
    int readSteps_ = 0; // calls of the last ReadReaderParams that answered 0
    // Made before the windows that record through it, gone before them.
    std::unique_ptr<FleetRecorder> recorder_;
    QWidget* frmFleetInventory = nullptr; // made when first opened
};

extern TfrmMain* frmMain;
