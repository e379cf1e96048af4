/*
 * Runs the main window of the setup utility: it builds the actions, menu and pages in code, starts
 * the reader library over Ethernet or RS-485, reads the reader out and writes a mode page back on
 * activation. Reads fill the global ReaderParams, ReaderVersion, ChannelParam and AccessConfig,
 * and the show methods copy those into labels and fields; activation goes the other way. A command
 * collects its first failing call in a TFailure, which Report shows at the end. Status updates
 * process pending events, so actions are guarded by busy_. Read-outs and writes made here are also
 * passed to the FleetRecorder.
 */
#include "Main.h"

#include "About.h"
#include "AppPaths.h"
#include "Audit.h"
#include "FindReaders.h"
#include "FleetRecorder.h"
#include "LcUnitXE.h"
#include "LocaleInfo.h"
#include "LookTags.h"
#include "NetConfig.h"
#include "OnDemandWindows.h"
#include "RUtils.h"
#include "RadioSetup.h"
#include "RadioTest.h"
#include "ReaderConfigCommands.h"
#include "Sensors.h"
#include "SetRelays.h"
#include "Settings.h"
#include "SincClock.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"
#include "WebPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

// These records hold the last values read, or zeros before the first read. A read that stops
// halfway leaves the later fields as they were, so the records alone do not tell what is current:
// readSteps_ says how far the last read-out came, and accessKnown_ says which access records can
// be relied on.
TReaderParams ReaderParams{};
TReaderVersion ReaderVersion{};
std::array<ChannelParams, 2> ChannelParam{};
std::array<TAccessConfig, 2> AccessConfig{};

namespace {

// Closing waits for the library to report itself stopped, but never longer
// than this: a library that never stops must not hang the program.
constexpr int kStopPollMs = 100;
// 50 polls of 100 ms each make FormClose wait 5 seconds at most.
constexpr int kStopPollLimit = 50;

// The ranges are in the units of the pages. Seconds are multiplied by kTenths before they are
// sent, so the largest time, 511 s, goes out as 5110 and still fits the 16-bit values of the
// library calls. Dumping is sent as it is shown.
constexpr int kMemTimeMin = 1, kMemTimeMax = 511, kMemTimeDefault = 3;
constexpr int kDumpingMin = 0, kDumpingMax = 31;
constexpr int kWaitTagMin = 1, kWaitTagMax = 127, kWaitTagDefault = 5;
constexpr int kTimeMin = 1, kTimeMax = 511;
// The reader counts times in tenths of a second; the pages in seconds.
constexpr int kTenths = 10;

// Indexed by page number to build control names, so the order here has to follow the values of
// Page. Those same values also serve as tab indexes and as the mode number given to SetDeviceMode.
const char* const kPageSuffix[] = {"Mon", "One", "Fly", "NoGt", "Std"};

// The languages of the file, gathered while it is opened and then added to
// the box in one go: a file may list thousands.
struct TLanguageList {
    // The two lists run in parallel: entry i of ids belongs to entry i of names, because
    // AddObjects pairs them by position.
    QStringList names;
    QList<qintptr> ids;
};

// Called by LcLoadLanguage once for a language it lists, with pUd pointing to the TLanguageList
// that LoadInterfaceLanguage keeps on its stack.
std::int32_t LanguageListCallback(std::int32_t iLCID, void* pUd) {
    QString name = platform::LocaleLanguageName(static_cast<std::uint32_t>(iLCID));
    if (name.isEmpty())
        name = ResText(SUnknown);
    // A language the platform has no name for is still added, under the "unknown" text. Skipping
    // its name alone would shift the ids after it against their names.
    auto* list = static_cast<TLanguageList*>(pUd);
    list->names.append(name);
    list->ids.append(iLCID);
    return 1;
}

// What a read-out reached, in its order: mode, version, serial.
std::optional<fleet::Serial> ReadSerialOf(int steps, const std::uint8_t* serial) {
    // The serial is the third call of ReadReaderParams, so fewer than three successful steps mean
    // that the buffer still holds an older serial or zeros. Passing that on would record the
    // read-out under the wrong reader.
    if (steps < 3)
        return std::nullopt;
    fleet::Serial s{};
    // Copies exactly as many bytes as a fleet::Serial holds; the caller's buffer must be at least
    // that long.
    std::copy(serial, serial + s.size(), s.begin());
    return s;
}

// The version is the second call of the read-out, so below two steps the answer is an empty text.
// Bytes 5 and 6 are the two parts shown: 2 and 14 give "2.14", the same text that ShowReaderParams
// puts in the label.
QString ReadFirmwareOf(int steps, const TReaderVersion& version) {
    return steps < 2 ? QString()
                     : QStringLiteral("%1.%2").arg(version.Bytes[5]).arg(version.Bytes[6]);
}

// An activation's record: the mode written, as the configuration file names it.
QString ModeName(int page) {
    // Section, key and value text come from the reader's field table instead of being spelled out
    // here, so the inventory and the configuration file name a mode alike. The page number is used
    // directly as the mode value.
    const reader::FieldInfo& info = reader::Info(reader::fMode);
    return QStringLiteral("%1.%2 = %3")
        .arg(QString::fromLatin1(info.section), QString::fromLatin1(info.key),
             reader::FileText(reader::fMode, reader::Value{static_cast<std::uint32_t>(page), {}}));
}

// Builds a control name from stem, page suffix and a channel number that counts from 1:
// "udMemTime", page 3 and channel index 0 give "udMemTimeNoGt1".
QString Name(const char* stem, int page, int ch) {
    return QString::fromLatin1(stem) + QString::fromLatin1(kPageSuffix[page]) +
           QString::number(ch + 1);
}

} // namespace

// ---------------------------------------------------------------- creation

TfrmMain::TfrmMain(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmMain"));
    SetCaption(QStringLiteral("KLX45R reader setup utility"));
    SetFixedClientSize(887, 556);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    // The actions come first because the menu, the Activate button and the address setup button
    // are all attached to them.
    CreateActions();
    CreateMenu();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(CreateReaderPanel());
    body->addWidget(CreateModePanel(), 1);

    sbrStatus = new TStatusBar(this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    for (int i = 0; i < 3; ++i)
        sbrStatus->AddPanel(200);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->setMenuBar(mnuMain->Bar());
    window->addLayout(body, 1);
    window->addWidget(sbrStatus);

    OpenDialog = new TOpenDialog(TOpenDialog::Open, this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    SaveDialog = new TOpenDialog(TOpenDialog::Save, this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    for (TOpenDialog* d : {OpenDialog, SaveDialog}) {
        d->SetFilter(QStringLiteral("Options file|*.set"));
        d->SetDefaultExt(QStringLiteral("set"));
    }

    // The recorder must exist before FormCreate runs below: StartConnection and ReadReaderParams
    // use recorder_ without a null check. It opens nothing yet; what the first read-out posts is
    // held until the window has shown.
    recorder_ = std::make_unique<FleetRecorder>();
    connect(recorder_.get(), &FleetRecorder::Unreachable, this, &TfrmMain::ShowFleetNote);

    OnShow = [this] { FormShow(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this] { FormClose(); };
    // Comes last, since it loads the settings into finished controls and talks to the reader. The
    // guard keeps a failure in this step from leaving the constructor, so the window still comes
    // up.
    platform::Guard([this] { FormCreate(); });
}

// The inventory window holds the recorder: it goes first.
TfrmMain::~TfrmMain() {
    // The recorder is a member and is destroyed only after this body has run, so the inventory
    // window never outlives it. Deleting a null pointer, when the window was not opened, does
    // nothing.
    delete frmFleetInventory;
}

// Creates an action whose handler runs only when no other action of this window is running. A
// refused command is dropped without a message, not queued. Handlers that open a modal window stay
// "running" until it closes, so the other actions are refused for that whole time.
TAction* TfrmMain::CreateAction(const QString& name, const QString& caption, const QString& hint,
                                std::function<void()> handler) {
    auto* action = new TAction(caption, hint, alActions);
    action->setObjectName(name);
    // Status displays let commands in between two library calls: a command
    // that arrives while another one runs is refused, so sequences never mix.
    action->OnExecute = [this, handler] {
        if (busy_)
            return;
        busy_ = true;
        // The scope guard resets busy_ even when the handler returns early or throws; without it
        // one failure would block all later commands. busy_ is cleared before ShowFleetNote is
        // called, because that method only holds the note back again while busy_ is set.
        const auto done = qScopeGuard([this] {
            busy_ = false;
            if (fleetNoteHeld_)
                ShowFleetNote();
        });
        handler();
    };
    addAction(action); // keeps its shortcut alive while the window is active
    return action;
}

// Creates the actions before anything refers to them. The handlers that open tool windows name the
// window pointer inside the lambda, so it is read when the command runs and may still be null
// here.
void TfrmMain::CreateActions() {
    alActions = new TActionList(this);
    alActions->setObjectName(QStringLiteral("alActions"));
    actProgramOptions = CreateAction(
        QStringLiteral("actProgramOptions"), QStringLiteral("Program options"),
        QStringLiteral("Common options for application"), [this] { actProgramOptionsExecute(); });
    actLoadSettings = CreateAction(
        QStringLiteral("actLoadSettings"), QStringLiteral("Load settings"),
        QStringLiteral("Load settings from file"), [this] { actLoadSettingsExecute(); });
    actSaveSettings =
        CreateAction(QStringLiteral("actSaveSettings"), QStringLiteral("Save settings"),
                     QStringLiteral("Save settings to file"), [this] { actSaveSettingsExecute(); });
    actSaveReaderConfig = CreateAction(
        QStringLiteral("actSaveReaderConfig"), QStringLiteral("Save reader configuration..."),
        QStringLiteral("Save the whole configuration of the reader to a file"),
        [this] { actSaveReaderConfigExecute(); });
    actApplyReaderConfig = CreateAction(
        QStringLiteral("actApplyReaderConfig"), QStringLiteral("Apply reader configuration..."),
        QStringLiteral("Compare the reader with a configuration file and write what differs"),
        [this] { actApplyReaderConfigExecute(); });
    actFleetInventory = CreateAction(
        QStringLiteral("actFleetInventory"), QStringLiteral("Fleet inventory..."),
        QStringLiteral("The readers set up so far, their configurations and what was done to them"),
        [this] { actFleetInventoryExecute(); });
    actFileExit =
        CreateAction(QStringLiteral("actFileExit"), QStringLiteral("Exit"),
                     QStringLiteral("Exit KLX45 Setup program"), [this] { actFileExitExecute(); });
    actMonitoring = CreateAction(QStringLiteral("actMonitoring"), QStringLiteral("Monitoring"),
                                 QStringLiteral("Switch reader to Monitoring mode"),
                                 [this] { actMonitoringExecute(); });
    actOnTheFly = CreateAction(QStringLiteral("actOnTheFly"), QStringLiteral("Registration"),
                               QStringLiteral("Switch reader to On the fly mode"),
                               [this] { actOnTheFlyExecute(); });
    actOneTouch = CreateAction(QStringLiteral("actOneTouch"), QStringLiteral("One touch"),
                               QStringLiteral("Switch reader to One touch mode"),
                               [this] { actOneTouchExecute(); });
    actNoGate = CreateAction(QStringLiteral("actNoGate"), QStringLiteral("No gate"),
                             QStringLiteral("Switch reader to No gate mode"),
                             [this] { actNoGateExecute(); });
    actExtended = CreateAction(QStringLiteral("actExtended"), QStringLiteral("Extended"),
                               QStringLiteral("Switch reader to Standard mode"),
                               [this] { actExtendedExecute(); });
    actAudit =
        CreateAction(QStringLiteral("actAudit"), QStringLiteral("Online audit"),
                     QStringLiteral("Set on online audit mode"), [this] { ShowTool(frmAudit); });
    actSetDateTime = CreateAction(QStringLiteral("actSetDateTime"), QStringLiteral("Date and time"),
                                  QStringLiteral("Set date and time in reader clock"),
                                  [this] { ShowTool(frmSincClock); });
    actFindReaders = CreateAction(QStringLiteral("actFindReaders"), QStringLiteral("Find readers"),
                                  QStringLiteral("Find readers on current inerface"),
                                  [this] { ShowTool(frmFindReaders); });
    actReadReader = CreateAction(QStringLiteral("actReadReader"), QStringLiteral("Read reader"),
                                 QStringLiteral("Read current reader settings"),
                                 [this] { actReadReaderExecute(); });
    actTestSensors = CreateAction(QStringLiteral("actTestSensors"), QStringLiteral("Test sensor's"),
                                  QStringLiteral("Strat test sensor's procedure"),
                                  [this] { ShowTool(frmSensors); });
    actRadioTest = CreateAction(QStringLiteral("actRadioTest"), QStringLiteral("Radio test"),
                                QStringLiteral("Strat radio test for known tags"),
                                [this] { ShowTool(frmRadioTest); });
    actCommission =
        CreateAction(QStringLiteral("actCommission"), QStringLiteral("Commission reader..."),
                     QStringLiteral("Guided acceptance test of the gate, with a report"),
                     [this] { actCommissionExecute(); });
    actClearWebPwd =
        CreateAction(QStringLiteral("actClearWebPwd"), QStringLiteral("Clear WEB password"),
                     QString(), [this] { actClearWebPwdExecute(); });
    actSetWebPwd = CreateAction(QStringLiteral("actSetWebPwd"), QStringLiteral("Set WEB password"),
                                QString(), [this] { actSetWebPwdExecute(); });
    actSetRelayParams =
        CreateAction(QStringLiteral("actSetRelayParams"), QStringLiteral("Set Relay Params"),
                     QString(), [this] { ShowTool(frmRelays); });
    actSetDefaultParams =
        CreateAction(QStringLiteral("actSetDefaultParams"), QStringLiteral("Default Params"),
                     QString(), [this] { actSetDefaultParamsExecute(); });
    actLookTagsInStack =
        CreateAction(QStringLiteral("actLookTagsInStack"), QStringLiteral("Tags in Stack"),
                     QString(), [this] { ShowTool(frmLookTags); });
    actHelpAbout = CreateAction(QStringLiteral("actHelpAbout"), QStringLiteral("About..."),
                                QStringLiteral("About KLX45 Setup application"),
                                [this] { ShowTool(frmAbout); });
    actActivate = CreateAction(QStringLiteral("actActivate"), QStringLiteral("Activate"),
                               QStringLiteral("Activate current reader mode"),
                               [this] { actActivateExecute(); });
    actAddressSetup = CreateAction(
        QStringLiteral("actAddressSetup"), QStringLiteral("Set address's"),
        QStringLiteral("Setup reader address parameters"), [this] { actAddressSetupExecute(); });
    // This action is in no menu; the shortcut set below is its way in. It works because
    // CreateAction has added the action to the window.
    actSetRadioParamsHidden = CreateAction(QStringLiteral("actSetRadioParamsHidden"),
                                           QStringLiteral("actSetRadioParamsHidden"), QString(),
                                           [this] { ShowTool(frmRadioSetup); });
    actSetRadioParamsHidden->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12));
    actSetRadioParamsHidden->setShortcutContext(Qt::WindowShortcut);
}

// Fills the menu from the actions, so captions and enabled states come from one place. The item
// lambda passes an empty caption and lets SetAction supply it, and CreateActions must therefore
// have run before.
void TfrmMain::CreateMenu() {
    mnuMain = new TMainMenu(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    const auto item = [this](const char* name, TAction* action) {
        auto* mi = new TMenuItem(QString(), this);
        mi->setObjectName(QString::fromLatin1(name));
        mi->SetAction(action);
        return mi;
    };
    const auto submenu = [this](const char* name, const char* caption) {
        auto* mi = new TMenuItem(QString::fromLatin1(caption), this);
        mi->setObjectName(QString::fromLatin1(name));
        mi->SubMenu();
        return mnuMain->Add(mi);
    };

    TMenuItem* miFile = submenu("miFile", "File");
    miFile->Add(item("miProgramOptions", actProgramOptions));
    miFile->Add(item("miLoadSettings", actLoadSettings));
    miFile->Add(item("miSaveSettings", actSaveSettings));
    miFile->AddSeparator();
    miFile->Add(item("miSaveReaderConfig", actSaveReaderConfig));
    miFile->Add(item("miApplyReaderConfig", actApplyReaderConfig));
    miFile->Add(item("miFleetInventory", actFleetInventory));
    miFile->AddSeparator();
    miFile->Add(item("miFileExit", actFileExit));

    TMenuItem* miModes = submenu("miModes", "Reader mode");
    miModes->Add(item("miModeMonitoring", actMonitoring));
    miModes->Add(item("miModeOnTheFly", actOnTheFly));
    miModes->Add(item("miModeOneTouch", actOneTouch));
    miModes->Add(item("miModeNoGate", actNoGate));
    // "Standard" and "Extended" are the same mode: names in the code say Standard, while the
    // captions the user sees say Extended.
    miModes->Add(item("miModeStandard", actExtended));

    TMenuItem* miActions = submenu("miActions", "Actions");
    miActions->Add(item("miAudit", actAudit));
    miActions->Add(item("miSetDateTime", actSetDateTime));
    miActions->Add(item("miFindReaders", actFindReaders));
    miActions->Add(item("miReadReader", actReadReader));
    miActions->Add(item("miTestSensors", actTestSensors));
    miActions->Add(item("miRadioTest", actRadioTest));
    miActions->Add(item("miCommission", actCommission));
    miActions->Add(item("miClearWEBpassword", actClearWebPwd));
    miActions->Add(item("miSetWEBpassword", actSetWebPwd));
    miActions->Add(item("miSetRelayParams", actSetRelayParams));
    miActions->Add(item("miDefaultParams", actSetDefaultParams));
    miActions->Add(item("miLookTags", actLookTagsInStack));

    TMenuItem* helpMenu = submenu("N3", "Help");
    helpMenu->Add(item("miHelpAbout", actHelpAbout));
}

QWidget* TfrmMain::CreateReaderPanel() {
    auto* panel = new TPanel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(341);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);

    auto* title = new TLabel(QStringLiteral("Reader parameters"), panel);
    title->setObjectName(QStringLiteral("lblReaderParamsTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    column->addWidget(title);

    // Adds a caption and a bold value label to one grid row and answers the value label. The value
    // starts as "--" and stays so until ShowReaderParams first fills it.
    const auto row = [](QGridLayout* grid, int r, QWidget* parent, const char* captionName,
                        const char* caption, const char* valueName) {
        auto* c = new TLabel(QString::fromLatin1(caption), parent);
        c->setObjectName(QString::fromLatin1(captionName));
        auto* v = new TLabel(QStringLiteral("--"), parent);
        v->setObjectName(QString::fromLatin1(valueName));
        QFont f = v->font();
        f.setBold(true);
        v->setFont(f);
        v->SetSelectableByMouse();
        grid->addWidget(c, r, 0);
        grid->addWidget(v, r, 1);
        return v;
    };

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(6);
    facts->setColumnStretch(1, 1);
    lblReaderMode = row(facts, 0, panel, "lblReaderModeCaption", "Reader mode", "lblReaderMode");
    lblReaderVersion =
        row(facts, 1, panel, "lblReaderVersionCaption", "Software version", "lblReaderVersion");
    lblReaderSerial =
        row(facts, 2, panel, "lblReaderSerialCaption", "Serial number", "lblReaderSerial");
    lblReaderIp = row(facts, 3, panel, "lblReaderIpCaption", "Reader IP address", "lblReaderIp");
    lblHostIp = row(facts, 4, panel, "lblHostIpCaption", "Host IP address", "lblHostIp");
    lblReaderRs485 =
        row(facts, 5, panel, "lblReaderRs485Caption", "Reader RS-485 address", "lblReaderRs485");
    column->addLayout(facts);

    for (int ch = 0; ch < 2; ++ch) {
        const QString n = QString::number(ch + 1);
        auto* group = new TGroupBox(QStringLiteral("Radio channel ") + n, panel);
        group->setObjectName(QStringLiteral("grbRadioChannel") + n);
        auto* grid = new QGridLayout(group);
        grid->setHorizontalSpacing(12);
        grid->setColumnStretch(1, 1);
        const QByteArray sfx = n.toLatin1();
        // The joined names are temporary byte arrays. They live until the end of this call, and
        // row copies them into QString before it returns, so the raw pointers are not kept.
        lblChActive[ch] = row(grid, 0, group, ("lblChActiveCaption" + sfx).constData(),
                              "Channel is active", ("lblChActive" + sfx).constData());
        lblChMemTime[ch] = row(grid, 1, group, ("lblChMemTimeCaption" + sfx).constData(),
                               "Tag memory time, sec", ("lblChMemTime" + sfx).constData());
        lblChDumping[ch] = row(grid, 2, group, ("lblChDumpingCaption" + sfx).constData(),
                               "Dumping, dB", ("lblChDumping" + sfx).constData());
        column->addWidget(group);
    }
    column->addStretch(1);
    return panel;
}

QWidget* TfrmMain::CreateModePanel() {
    auto* panel = new TPanel(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);

    pgcScreens = new TPageControl(panel);
    pgcScreens->setObjectName(QStringLiteral("pgcScreens"));
    // The pages must be added in the order of the Page values: SetActivePageIndex takes a Page,
    // and actActivateExecute casts the active index back to one. A page inserted in the middle
    // would make Activate write another mode.
    pgcScreens->AddPage(CreateModePage(pgMonitoring, QStringLiteral("tbsMonitoring"),
                                       QStringLiteral("Monitoring mode")));
    pgcScreens->AddPage(CreateModePage(pgOneTouch, QStringLiteral("tbsOneTouch"),
                                       QStringLiteral("One touch mode")));
    pgcScreens->AddPage(CreateModePage(pgOnTheFly, QStringLiteral("tbsOnTheFly"),
                                       QStringLiteral("On the fly mode")));
    pgcScreens->AddPage(
        CreateModePage(pgNoGate, QStringLiteral("tbsNoGate"), QStringLiteral("No gate mode")));
    pgcScreens->AddPage(
        CreateModePage(pgStandard, QStringLiteral("tbsStandard"), QStringLiteral("Extended mode")));
    pgcScreens->AddPage(CreateOptionsPage());
    column->addWidget(pgcScreens, 1);

    btnSave = new TButton(QString(), panel);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // One button serves all mode pages. What it writes is decided by the page that is active when
    // it is pressed, and ShowPage hides it on the options page.
    btnSave->SetAction(actActivate);
    btnSave->SetDefault(true);
    btnSave->setIcon(platform::GlyphIcon(platform::TGlyph::Tick));
    btnSave->setMinimumWidth(120);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    column->addLayout(buttons);
    return panel;
}

// Builds one labelled number field, an edit tied to an up-down, in a grid row and answers the
// up-down. ShowReaderValue and FieldValue reach the edit again through Associate(), so the link
// made here is what reading and writing the field depend on.
TUpDown* TfrmMain::CreateNumberField(QGridLayout* grid, int row, const QString& caption,
                                     const QString& udName, const QString& edtName, int min,
                                     int max, int position) {
    // The grid must already be installed on its group box, otherwise it has no parent widget to
    // give to the new controls.
    QWidget* parent = grid->parentWidget();
    auto* label = new TLabel(caption, parent);
    // The label takes the up-down's name without its "ud": "udMemTimeMon1" gives "lblMemTimeMon1".
    label->setObjectName(QStringLiteral("lbl") + udName.mid(2));
    auto* edit = new TEdit(parent);
    edit->setObjectName(edtName);
    edit->setFixedWidth(44);
    edit->setAlignment(Qt::AlignRight);
    // All number fields share this key filter, although it carries the name of a single one.
    edit->OnKeyPress = [this](QChar& key) { edtMemTimeMon1KeyPress(key); };
    label->SetFocusControl(edit);
    auto* ud = new TUpDown(parent);
    ud->setObjectName(udName);
    ud->SetRange(min, max);
    ud->SetAssociate(edit);
    ud->SetPosition(position);
    auto* field = new QHBoxLayout;
    field->setSpacing(1);
    field->addWidget(edit);
    field->addWidget(ud);
    field->addStretch(1);
    grid->addWidget(label, row, 0);
    grid->addLayout(field, row, 1);
    return ud;
}

TCheckBox* TfrmMain::CreateCheckBox(QGridLayout* grid, int row, const QString& name,
                                    const QString& caption, bool checked) {
    auto* box = new TCheckBox(caption, grid->parentWidget());
    box->setObjectName(name);
    box->setChecked(checked);
    // A long caption must not squeeze the number fields' labels: it spans the row.
    box->setMinimumWidth(1);
    // Row span 1 and column span 2: the box covers both the label column and the field column.
    grid->addWidget(box, row, 0, 1, 2);
    return box;
}

// Builds one mode page with two equal channel halves. The general fields go into
// channels[page][ch], and the access fields into oneTouch, noGate or standard, where ActivatePage
// and ShowAccessParams find them. Monitoring and On the fly have no access fields.
TTabSheet* TfrmMain::CreateModePage(Page page, const QString& name, const QString& title) {
    auto* sheet = new TTabSheet(this);
    sheet->setObjectName(name);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(4, 6, 4, 4);
    column->setSpacing(8);

    auto* heading = new TLabel(title, sheet);
    heading->setObjectName(QStringLiteral("lblTitle") + QString::fromLatin1(kPageSuffix[page]));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    heading->setFont(f);
    column->addWidget(heading);

    auto* halves = new QHBoxLayout;
    halves->setSpacing(6);
    for (int ch = 0; ch < 2; ++ch) {
        const QString n = QString::number(ch + 1);
        auto* group = new TGroupBox(QStringLiteral("Channel ") + n, sheet);
        group->setObjectName(QStringLiteral("grbChannel") + QString::fromLatin1(kPageSuffix[page]) +
                             n);
        auto* grid = new QGridLayout(group);
        grid->setContentsMargins(6, 4, 4, 4);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(page == pgStandard ? 4 : 8);
        grid->setColumnStretch(1, 1);
        // row counts the rows used so far, and each control takes the next one. That keeps the
        // grid free of gaps on a page that leaves a control out.
        int row = 0;
        // A reference into the member array, so the controls assigned below are the ones kept for
        // later reads and writes.
        ChannelControls& c = channels[page][ch];
        if (page != pgOnTheFly)
            c.active = CreateCheckBox(grid, row++, Name("cbxChanActive", page, ch),
                                      QStringLiteral("Channel is active"), true);

        // The No gate and Extended pages keep the edit names they were designed with.
        QString memEdit = Name("edtMemTime", page, ch);
        QString dumpEdit = Name("edtDumpin", page, ch);
        if (page == pgNoGate || page == pgStandard) {
            // With ch counted from 0, No gate gets Edit1 and Edit2 for channel 1 and Edit3 and
            // Edit4 for channel 2; Extended gets Edit5 to Edit8 in the same way.
            const int base = page == pgNoGate ? 1 : 5;
            memEdit = QStringLiteral("Edit%1").arg(base + 2 * ch);
            dumpEdit = QStringLiteral("Edit%1").arg(base + 2 * ch + 1);
        }
        c.memTime = CreateNumberField(grid, row++, QStringLiteral("Tag memory time, sec"),
                                      Name("udMemTime", page, ch), memEdit, kMemTimeMin,
                                      kMemTimeMax, kMemTimeDefault);
        c.dumping =
            CreateNumberField(grid, row++, QStringLiteral("Dumping, dB"),
                              Name("udDumping", page, ch), dumpEdit, kDumpingMin, kDumpingMax, 0);

        const QString nn = QString::number(ch + 1);
        if (page == pgOneTouch) {
            OneTouchAccess& a = oneTouch[ch];
            a.waitTag = CreateNumberField(grid, row++, QStringLiteral("Tag wait time, sec"),
                                          QStringLiteral("udWaitTagOne") + nn,
                                          QStringLiteral("edtWaiTagOne") + nn, kWaitTagMin,
                                          kWaitTagMax, kWaitTagDefault);
            a.checkOpposit = CreateCheckBox(grid, row++, QStringLiteral("cbxCheckOppositOne") + nn,
                                            QStringLiteral("Check opposit channel"), false);
            a.carSensInv = CreateCheckBox(grid, row++, QStringLiteral("cbxCarSensInvOne") + nn,
                                          QStringLiteral("Car sensor inversion"), false);
            a.useButton = CreateCheckBox(grid, row++, QStringLiteral("cbxUseButtonOne") + nn,
                                         QStringLiteral("Use button feature"), false);
            a.delProcessed = CreateCheckBox(grid, row++, QStringLiteral("cbxDelProcessedOne") + nn,
                                            QStringLiteral("Delete processed tag"), false);
        } else if (page == pgNoGate) {
            NoGateAccess& a = noGate[ch];
            a.checkOpposit =
                CreateCheckBox(grid, row++, QStringLiteral("cbxCheckOppositNoGate") + nn,
                               QStringLiteral("Check opposit channel"), false);
            a.useButton = CreateCheckBox(grid, row++, QStringLiteral("cbxUseButtonNoGate") + nn,
                                         QStringLiteral("Use button feature"), false);
        } else if (page == pgStandard) {
            StandardAccess& a = standard[ch];
            a.checkOpposit = CreateCheckBox(grid, row++, QStringLiteral("cbxCheckOppositStd") + nn,
                                            QStringLiteral("Check opposit channel"), false);
            a.carSensor = CreateCheckBox(grid, row++, QStringLiteral("cbxCarSensorStd") + nn,
                                         QStringLiteral("Use car sensor"), true);
            a.carSensInv = CreateCheckBox(grid, row++, QStringLiteral("cbxCarSensInvStd") + nn,
                                          QStringLiteral("... with inversion"), false);
            a.gateSens = CreateCheckBox(grid, row++, QStringLiteral("cbxGateSensStd") + nn,
                                        QStringLiteral("Use gate sensor"), true);
            a.gateSensInv = CreateCheckBox(grid, row++, QStringLiteral("cbxGateSensInvStd") + nn,
                                           QStringLiteral("... with inversion"), false);
            a.useButton = CreateCheckBox(grid, row++, QStringLiteral("cbxUseButtonStd") + nn,
                                         QStringLiteral("Use button feature"), false);
            a.lockWhileAccess =
                CreateCheckBox(grid, row++, QStringLiteral("cbxLockWhileAccessStd") + nn,
                               QStringLiteral("Lock channel while access"), false);
            a.resetByDc = CreateCheckBox(grid, row++, QStringLiteral("cbxResetByDcStd") + nn,
                                         QStringLiteral("Gate sensor reset cycle"), false);
            // Continues the Edit numbering after the memory time and dumping edits: channel 1 uses
            // Edit9 to Edit12, channel 2 Edit13 to Edit16. Names stay unique within the window
            // only if these bases do not overlap.
            const int e = 9 + 4 * ch;
            a.carWaitTime =
                CreateNumberField(grid, row++, QStringLiteral("Wait car time, sec"),
                                  QStringLiteral("udCarWaitTimeStd") + nn,
                                  QStringLiteral("Edit%1").arg(e), kTimeMin, kTimeMax, 10);
            a.accWaitTime =
                CreateNumberField(grid, row++, QStringLiteral("Wait access time, sec"),
                                  QStringLiteral("udAccWaitTimeStd") + nn,
                                  QStringLiteral("Edit%1").arg(e + 1), kTimeMin, kTimeMax, 5);
            a.gateWaitTime =
                CreateNumberField(grid, row++, QStringLiteral("Gate open time, sec"),
                                  QStringLiteral("udGateWaitTimeStd") + nn,
                                  QStringLiteral("Edit%1").arg(e + 2), kTimeMin, kTimeMax, 30);
            a.accDefaultTime =
                CreateNumberField(grid, row++, QStringLiteral("Default access time"),
                                  QStringLiteral("udAccDefaultTimeStd") + nn,
                                  QStringLiteral("Edit%1").arg(e + 3), kTimeMin, kTimeMax, 20);
        }
        // row is now the first unused row. Giving it all the stretch pushes the controls to the
        // top of the group.
        grid->setRowStretch(row, 1);
        halves->addWidget(group, 1);
    }
    column->addLayout(halves, 1);
    return sheet;
}

// Builds the options page. Start values are set before the handlers are assigned, so building the
// page cannot start a connection or change AppSettings through rgrInterfaceTypeClick or
// cbxAutoStoreSettingsClick.
TTabSheet* TfrmMain::CreateOptionsPage() {
    auto* sheet = new TTabSheet(this);
    sheet->setObjectName(QStringLiteral("tbsProgOption"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(14);

    auto* heading = new TLabel(QStringLiteral("Common application settings"), sheet);
    heading->setObjectName(QStringLiteral("lblTitleProgOption"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    heading->setFont(f);
    column->addWidget(heading);

    auto* language = new QHBoxLayout;
    auto* lblLanguage = new TLabel(QStringLiteral("Interface language"), sheet);
    lblLanguage->setObjectName(QStringLiteral("lblSelectLanguage"));
    cbxSelectLanguage = new TComboBox(sheet);
    cbxSelectLanguage->setObjectName(QStringLiteral("cbxSelectLanguage"));
    cbxSelectLanguage->SetHint(QStringLiteral("Select application interface language"));
    // The box is editable, so its text may match no entry; cbxSelectLanguageChange checks for
    // that. NoInsert keeps typed text from becoming an entry without a language id.
    cbxSelectLanguage->setEditable(true);
    cbxSelectLanguage->setInsertPolicy(QComboBox::NoInsert);
    cbxSelectLanguage->setMinimumWidth(220);
    cbxSelectLanguage->OnChange = [this] { cbxSelectLanguageChange(); };
    lblLanguage->SetFocusControl(cbxSelectLanguage);
    language->addWidget(lblLanguage);
    language->addWidget(cbxSelectLanguage);
    language->addStretch(1);
    column->addLayout(language);

    rgrInterfaceType = new TRadioGroup(QStringLiteral("Interface type"), sheet);
    rgrInterfaceType->setObjectName(QStringLiteral("rgrInterfaceType"));
    rgrInterfaceType->SetColumns(2);
    rgrInterfaceType->Items()->Assign({QStringLiteral("Ethernet"), QStringLiteral("RS-485")});
    rgrInterfaceType->SetItemIndex(0);
    rgrInterfaceType->OnClick = [this] { rgrInterfaceTypeClick(); };
    rgrInterfaceType->setMaximumWidth(360);
    column->addWidget(rgrInterfaceType);

    cbxAutoStoreSettings = new TCheckBox(QStringLiteral("  Autosave settings"), sheet);
    cbxAutoStoreSettings->setObjectName(QStringLiteral("cbxAutoStoreSettings"));
    cbxAutoStoreSettings->setChecked(true);
    cbxAutoStoreSettings->OnClick = [this] { cbxAutoStoreSettingsClick(); };
    column->addWidget(cbxAutoStoreSettings);

    btnAddressSetup = new TButton(QString(), sheet);
    btnAddressSetup->setObjectName(QStringLiteral("btnAddressSetup"));
    btnAddressSetup->SetAction(actAddressSetup);
    btnAddressSetup->setMinimumWidth(120);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btnAddressSetup);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    column->addStretch(1);
    return sheet;
}

// The start-up in order: settings, language, first page, address check, connection, first
// read-out. The settings must come first because the language, the interface type and the
// addresses are all taken from AppSettings.
void TfrmMain::FormCreate() {
    LoadSettings(QString());
    if (AppSettings.AutoSave)
        cbxAutoStoreSettings->SetChecked(true);
    LoadInterfaceLanguage();
    pgcScreens->SetActivePageIndex(pgMonitoring);
    btnSave->setVisible(true);
    ReportBadAddresses(QString());
    // The status of the start is kept and handed to ReadReaderAfter, so that a failed address or
    // start call stays in the status bar even when the read that follows succeeds. If the library
    // is not running, no read is tried and the failure already reported remains.
    const std::uint16_t started = StartConnection(AppSettings.InterfaceType);
    actFindReaders->setEnabled(AppSettings.InterfaceType != 0);
    if (DllStarted() != 0)
        ReadReaderAfter(started);
}

// Loads the chosen language, fills the language box with what the file lists and translates the
// window. The callback writes into the local list while LcLoadLanguage runs, and AddObjects then
// takes all entries together.
void TfrmMain::LoadInterfaceLanguage() {
    TLanguageList languages;
    const std::int32_t r = LcLoadLanguage(platform::LanguageFile(), AppSettings.Language,
                                          &LanguageListCallback, &languages);
    cbxSelectLanguage->AddObjects(languages.names, languages.ids);
    // The current language is selected only when the load answered 1. The comparison uses the id
    // kept with each entry, not its position or name.
    if (r == 1) {
        for (int i = 0; i < cbxSelectLanguage->count(); ++i)
            if (cbxSelectLanguage->Object(i) == AppSettings.Language)
                cbxSelectLanguage->SetItemIndex(i);
    }
    // A faulty language file is reported and leaves the rest of the start-up alone.
    platform::Guard([this] { LcTranslateComponent(this); });
}

// ---------------------------------------------------------------- showing

// From now on a record opens the inventory; the start-up never does.
void TfrmMain::FormShow() {
    // The network window has to hold the stored addresses from the start: StoreNetworkEdits copies
    // its edits back into AppSettings when the program closes, whether or not the user ever opened
    // that window.
    frmNetConfig->ShowAddressSettings();
    recorder_->Shown();
}

// ---------------------------------------------------------------- connection and status

// A host or reader address that does not read keeps the library stopped:
// the status shows the failure, and a corrected address setup starts it.
// Answers the status of the first failure, 0 when there was none.
std::uint16_t TfrmMain::StartConnection(int useRs) {
    // The calls' results decide nothing, but a failure is told, not hidden.
    TFailure failure;
    // A running library is stopped before addresses or interface change, so this method serves
    // both for the first start and for a restart.
    if (DllStarted() != 0)
        DllStop();
    // The recorder forgets the serial of the previous connection. Writes made before the next
    // read-out are then recorded under the connection alone, not under the reader that was there
    // before.
    recorder_->ConnectionStarted(useRs == 0);
    // Only Ethernet needs the addresses; an RS-485 start goes ahead whatever they hold. The flag
    // is kept so that actAddressSetupExecute knows a start is still owed.
    addressesHeldBack_ = useRs == 0 && !ConnectionAddressesRead();
    if (useRs != 0) {
        // The argument of DllStart runs opposite to useRs: 0 starts RS-485, 1 starts Ethernet.
        failure.Failed(DllStart(0), SNameInterfaceStart);
    } else if (!addressesHeldBack_) {
        // Both addresses are handed over before DllStart. A failing call does not stop the ones
        // after it, and the first failure is the one reported.
        failure.Failed(SetServerIp(TextToIpMsbFirst(AppSettings.HostIp)), SNameServerIp);
        failure.Failed(SetReaderIp(TextToIpMsbFirst(AppSettings.ReaderIp)), SNameReaderIp);
        failure.Failed(DllStart(1), SNameInterfaceStart);
    }
    UpdateStatus(useRs);
    rgrInterfaceType->SetItemIndex(useRs == 0 ? 0 : 1);
    actFindReaders->setEnabled(rgrInterfaceType->ItemIndex() == 1);
    // Covers a library that is not running although no call failed, which includes held-back
    // addresses. Keep leaves an earlier, more exact failure alone, and the empty text means that
    // this case shows in the status bar without a message box.
    if (DllStarted() == 0)
        failure.Keep(dsInterfaceError, QString());
    Report(failure);
    return failure.status;
}

bool TfrmMain::ConnectionAddressesRead() const {
    // Only the host and reader address decide whether the Ethernet connection can start. The mask,
    // gateway and DNS settings do not hold it back.
    return IpTextError(AppSettings.HostIp).isEmpty() && IpTextError(AppSettings.ReaderIp).isEmpty();
}

// Settings just loaded from fileName: one message for every address that
// does not read, naming its key and the file.
void TfrmMain::ReportBadAddresses(const QString& fileName) {
    // An empty fileName stands for the program's own settings. The lines are gathered first and
    // shown in one box, so several bad addresses do not open several messages.
    QStringList lines = BadAddressSettings(fileName);
    if (lines.isEmpty())
        return;
    // Adds the hint that the connection is held back, with the captions of the two commands that
    // lead to the address window. The captions are read from the actions, so the hint matches what
    // the user sees in the current language.
    if (AppSettings.InterfaceType == 0 && !ConnectionAddressesRead())
        lines << FormatText(ResText(SAddressesHeldBack),
                            {actProgramOptions->Caption(), actAddressSetup->Caption()});
    platform::Application()->MessageDlg(lines.join(QLatin1Char('\n')), mtError, mbOK);
}

void TfrmMain::cbxSelectLanguageChange() {
    const int index = cbxSelectLanguage->ItemIndex();
    if (index < 0) // typed text names no language of the file
        return;
    const auto id = static_cast<std::int32_t>(cbxSelectLanguage->Object(index));
    AppSettings.Language = id;
    // No callback this time: the box already lists the languages, and only the texts of the chosen
    // one are needed.
    LcLoadLanguage(platform::LanguageFile(), static_cast<std::uint32_t>(id), nullptr, nullptr);
    LcTranslateComponent(this);
    // The reader labels and the status bar hold texts put together by this program, so they are
    // built again in the new language. readSteps_ is unchanged, so values that were unknown stay
    // marked as unknown.
    ShowReaderParams();
    UpdateStatus(rgrInterfaceType->ItemIndex());
    ShowStatus(dsOK);
}

void TfrmMain::rgrInterfaceTypeClick() {
    const int index = rgrInterfaceType->ItemIndex();
    // Before the window is visible a change of the selection does not start a connection, because
    // FormCreate starts it itself once the settings are loaded.
    if (isVisible())
        StartConnection(index);
    actFindReaders->setEnabled(index != 0);
}

void TfrmMain::cbxAutoStoreSettingsClick() {
    AppSettings.AutoSave = cbxAutoStoreSettings->Checked();
}

// Shows a status in the third panel and answers it unchanged, so it can wrap a library call.
// Processing events lets the text appear between two blocking calls, but it also runs whatever is
// waiting, such as clicks and recorder notes. Code that calls this must expect other handlers to
// run in the meantime.
std::uint16_t TfrmMain::ShowStatus(std::uint16_t stat) {
    sbrStatus->Panel(2)->SetText(StatusText(stat));
    platform::Application()->ProcessMessages();
    return stat;
}

// Fills the first two panels with the interface and the address that goes with it. Here useRs is 0
// for Ethernet and anything else for RS-485, the same order as the entries of rgrInterfaceType.
void TfrmMain::UpdateStatus(int useRs) {
    const QString interfaceCaption = ResText(SInterfaceCaption) + QLatin1Char(' ');
    const QString addressCaption = ResText(SAddressCaption) + QLatin1Char(' ');
    if (useRs == 0) {
        sbrStatus->Panel(0)->SetText(interfaceCaption + ResText(SEthernet));
        // The setting holds the address as the network window's edit shows it.
        sbrStatus->Panel(1)->SetText(addressCaption + StripSpaces(AppSettings.ReaderIp));
    } else {
        sbrStatus->Panel(0)->SetText(interfaceCaption + ResText(SRs485));
        sbrStatus->Panel(1)->SetText(addressCaption + QString::number(AppSettings.Rs485Addr));
    }
}

std::uint16_t TfrmMain::Addr() const {
    // Read from the settings at each call and not cached, because ReadReaderParams may replace the
    // address halfway through a read-out.
    return AppSettings.Rs485Addr;
}

void TfrmMain::TFailure::Keep(std::uint16_t stat, const QString& text) {
    // Keeps the first failure only: an OK status is ignored, and so is anything after a failure
    // was kept. Callers can therefore pass each status in turn without checking it.
    if (stat == dsOK || status != dsOK)
        return;
    status = stat;
    message = text;
}

void TfrmMain::TFailure::Failed(std::uint16_t stat, const platform::TResStringRec& what) {
    // The text is composed only for a real failure. Unlike a plain Keep with an empty text, this
    // one makes Report open a message box.
    if (stat != dsOK)
        Keep(stat, FailureText(SFailed, ResText(what), stat));
}

// Shows the status of a write; the first failure names what the call did
// not write, and what follows it is noted for the activation's message.
bool TfrmMain::Written(std::uint16_t stat, const QString& what) {
    // Must be taken before the Keep at the end of this method, which may set failure_ itself.
    // Otherwise the first failure would also be listed as one that came after a failure.
    const bool afterFailure = failure_.status != dsOK;
    if (ShowStatus(stat) == dsOK) {
        if (afterFailure)
            afterFailure_.sent << what;
        return true;
    }
    const QString text = FailureText(SNotWritten, what, stat);
    // A second failure goes into the list, and the Keep below then does nothing. For a first
    // failure it is the other way round: the list stays untouched and Keep stores the text.
    if (afterFailure)
        afterFailure_.failed << text;
    failure_.Keep(stat, text);
    return false;
}

// Makes the writes in turn up to the first that fails; those after it are
// not sent.
bool TfrmMain::WriteInTurn(const std::vector<TWrite>& writes) {
    // If the second of six writes fails, the first has been written, the second becomes the
    // failure, and the names of the other four go into notSent. The answer is true only when all
    // were written.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (Written(writes[i].call(), writes[i].what))
            continue;
        for (std::size_t later = i + 1; later < writes.size(); ++later)
            afterFailure_.notSent << writes[later].what;
        return false;
    }
    return true;
}

// The first failed write, then exactly what followed it: written, failed
// again, or not sent at all.
QString TfrmMain::ActivationMessage() const {
    QStringList lines{failure_.message};
    lines << afterFailure_.failed;
    const QString separator = QStringLiteral("; ");
    // When nothing else was tried after the first failure, one general sentence replaces the list
    // of what was not sent. As soon as later writes were tried, the message names them, because
    // the reader then holds a mix of old and new values.
    if (afterFailure_.sent.isEmpty() && afterFailure_.failed.isEmpty()) {
        if (!afterFailure_.notSent.isEmpty())
            lines << ResText(SLaterNotSent);
    } else {
        if (!afterFailure_.notSent.isEmpty())
            lines << FormatText(ResText(SNotSentList), {afterFailure_.notSent.join(separator)});
        if (!afterFailure_.sent.isEmpty())
            lines << FormatText(ResText(SSentAfterFailure), {afterFailure_.sent.join(separator)});
    }
    return lines.join(QLatin1Char('\n'));
}

// After the command that runs: its own status must not cover the note.
void TfrmMain::ShowFleetNote() {
    // The recorder reports through the event queue, so its signal can arrive during a command,
    // while ShowStatus processes events. The note is then only marked as held, and the scope guard
    // in CreateAction calls this again once busy_ is false, which shows the note and clears the
    // mark.
    fleetNoteHeld_ = busy_;
    if (!busy_)
        sbrStatus->Panel(2)->SetText(ResText(SFleetNotRecorded));
}

bool TfrmMain::ReadOk(std::uint16_t stat) {
    // A failed read is kept without a text, so it ends up in the status bar only, while failed
    // writes also open a message box.
    failure_.Keep(ShowStatus(stat), QString());
    return stat == dsOK;
}

// Ends a command with its first failure in the status bar, or OK, and names
// the failure in a message when the window does not show it otherwise.
void TfrmMain::Report(const TFailure& failure) {
    // Called last in a command. It replaces the statuses shown along the way, so a late OK does
    // not hide an earlier failure.
    ShowStatus(failure.status);
    if (!failure.message.isEmpty())
        platform::Application()->MessageDlg(failure.message, mtError, mbOK);
}

// ---------------------------------------------------------------- reader read-out

void TfrmMain::actReadReaderExecute() {
    ReadReaderAfter(dsOK);
}

// A read-out that follows a command which failed with `failed` (already
// told) ends showing that failure, not the read's OK: the first failure
// stays shown until the user's next command.
void TfrmMain::ReadReaderAfter(std::uint16_t failed) {
    // Putting the earlier status in first makes it the one that Keep holds on to. Its text is left
    // empty because the user has already been told, so no second message box appears.
    failure_ = {};
    failure_.Keep(failed, QString());
    ReadAndShowReaderParams();
    // Tried even when the read-out before it failed. The access fields are refreshed only when
    // both channels were read.
    if (ReadAccessConfig())
        ShowAccessParams();
    Report(failure_);
}

// What could not be read shows as unknown; the page controls keep theirs.
void TfrmMain::ReadAndShowReaderParams() {
    // The labels are refreshed in either case, since they can show a value as unknown. The number
    // fields cannot, so they change only after a complete read.
    const bool read = ReadReaderParams();
    ShowReaderParams();
    if (read)
        ShowChannelParams();
}

bool TfrmMain::ReadReaderParams() {
    // Counts the calls that succeeded. They run in a fixed order and stop at the first failure, so
    // the count alone tells which values are fresh. Adding or moving a call here means changing
    // the step numbers in ShowReaderParams, ReadSerialOf and ReadFirmwareOf as well.
    readSteps_ = 0;
    const auto step = [this](std::uint16_t stat) {
        if (stat == dsOK)
            ++readSteps_;
        return stat;
    };
    std::uint16_t stat = step(GetDeviceMode(Addr(), &ReaderParams.Mode));
    if (stat == dsOK)
        stat = step(GetVersion(Addr(), &ReaderVersion));
    if (stat == dsOK)
        stat = step(ReadSerial(Addr(), ReaderParams.Serial));
    if (stat == dsOK) {
        // This call takes no address and answers the one the reader has. It replaces the setting
        // only on success, and the calls below then use it through Addr().
        std::uint8_t address = 0;
        stat = step(GetReaderAddr(&address));
        if (stat == dsOK)
            AppSettings.Rs485Addr = address;
    }
    if (stat == dsOK) {
        // The call fills four values, of which the first two are used; the others still need
        // somewhere to go.
        std::uint16_t unused1 = 0, unused2 = 0;
        stat = step(GetRfChannelsStat(Addr(), &ChannelParam[0].Active, &ChannelParam[1].Active,
                                      &unused1, &unused2));
    }
    // The library counts channels from 1 and the array from 0. The loop condition also checks
    // stat, so a failure on channel 1 skips channel 2 and the dumping loop after it.
    for (std::uint16_t ch = 1; ch <= 2 && stat == dsOK; ++ch)
        stat = step(GetTagMemTime(Addr(), ch, &ChannelParam[ch - 1].MemTime));
    for (std::uint16_t ch = 1; ch <= 2 && stat == dsOK; ++ch)
        stat = step(GetDumping(Addr(), ch, &ChannelParam[ch - 1].Dumping));
    // Reported even when the read-out failed. If it stopped before the serial, the recorder gets
    // none and forgets the old one; if it stopped later, the reader still counts as seen, with its
    // serial and firmware.
    recorder_->ReadOut(ReadSerialOf(readSteps_, ReaderParams.Serial),
                       ReadFirmwareOf(readSteps_, ReaderVersion));
    return ReadOk(stat);
}

// Reads the access records of both channels and stops at the first failure. The known flag is kept
// per channel: when channel 2 fails, channel 1 is still known, but an activation that writes
// access records asks the user first, because it needs both.
bool TfrmMain::ReadAccessConfig() {
    for (int ch = 0; ch < 2; ++ch) {
        if (!ReadOk(GetAccessConfig(Addr(), static_cast<std::uint16_t>(ch + 1), &AccessConfig[ch])))
            return false;
        accessKnown_[ch] = true;
    }
    return true;
}

// A value the last read-out did not reach is shown as unknown, never as the
// number the record happens to hold. The read-out's calls in order: mode,
// version, serial, address, activity, memory times, dumpings.
void TfrmMain::ShowReaderParams() {
    const QString unknown = ResText(SValueUnknown);
    // Step numbers count the successful calls: 1 mode, 2 version, 3 serial, 4 address, 5 activity,
    // 6 and 7 memory times, 8 and 9 dumpings. If the dumping of channel 1 fails, readSteps_ is 7,
    // so both memory times show and both dumpings are unknown.
    const auto known = [this, &unknown](int step, const QString& text) {
        return readSteps_ >= step ? text : unknown;
    };
    lblReaderMode->SetCaption(
        known(1, PickWord(platform::LoadResString(&SModeNames), ReaderParams.Mode)));
    lblReaderVersion->SetCaption(
        known(2, QStringLiteral("%1.%2").arg(ReaderVersion.Bytes[5]).arg(ReaderVersion.Bytes[6])));
    lblReaderSerial->SetCaption(known(3, SerialToText(ReaderParams.Serial)));
    // The addresses come from the settings and not from a read of these values in the read-out
    // order, so they are shown without the unknown check.
    lblReaderIp->SetCaption(StripSpaces(AppSettings.ReaderIp));
    lblHostIp->SetCaption(StripSpaces(AppSettings.HostIp));
    lblReaderRs485->SetCaption(QString::number(AppSettings.Rs485Addr));
    const QString noYes = platform::LoadResString(&SNoYes);
    for (int ch = 0; ch < 2; ++ch) {
        lblChActive[ch]->SetCaption(known(5, PickWord01(noYes, ChannelParam[ch].Active)));
        lblChDumping[ch]->SetCaption(known(8 + ch, QString::number(ChannelParam[ch].Dumping)));
        lblChMemTime[ch]->SetCaption(known(6 + ch, TenthsText(ChannelParam[ch].MemTime)));
    }
}

// Puts the channel values into all mode pages, not just the visible one, so changing pages after a
// read shows the reader's values everywhere.
void TfrmMain::ShowChannelParams() {
    for (const auto& page : channels)
        for (int ch = 0; ch < 2; ++ch) {
            // Null on the On the fly page, which has no activity box.
            if (page[ch].active != nullptr)
                page[ch].active->SetChecked(ChannelParam[ch].Active != 0);
            ShowReaderValue(page[ch].memTime, ChannelParam[ch].MemTime, kTenths);
            ShowReaderValue(page[ch].dumping, ChannelParam[ch].Dumping, 1);
        }
}

// The three pages with access fields show different parts of the same two records. An edit on a
// page changes only its control; the record follows when that page is activated.
void TfrmMain::ShowAccessParams() {
    for (int ch = 0; ch < 2; ++ch) {
        const TAccessConfig& r = AccessConfig[ch];
        ShowReaderValue(oneTouch[ch].waitTag, r.WaitTag, kTenths);
        oneTouch[ch].checkOpposit->SetChecked(r.CheckOpposit != 0);
        oneTouch[ch].carSensInv->SetChecked(r.CarSensInv != 0);
        oneTouch[ch].useButton->SetChecked(r.UseButton != 0);
        oneTouch[ch].delProcessed->SetChecked(r.DelProcessed != 0);
    }
    for (int ch = 0; ch < 2; ++ch) {
        noGate[ch].checkOpposit->SetChecked(AccessConfig[ch].CheckOpposit != 0);
        noGate[ch].useButton->SetChecked(AccessConfig[ch].UseButton != 0);
    }
    for (int ch = 0; ch < 2; ++ch) {
        const TAccessConfig& r = AccessConfig[ch];
        StandardAccess& s = standard[ch];
        s.checkOpposit->SetChecked(r.CheckOpposit != 0);
        s.carSensor->SetChecked(r.CarSensor != 0);
        s.carSensInv->SetChecked(r.CarSensInv != 0);
        s.gateSens->SetChecked(r.GateSens != 0);
        s.gateSensInv->SetChecked(r.GateSensInv != 0);
        s.useButton->SetChecked(r.UseButton != 0);
        s.lockWhileAccess->SetChecked(r.LockWhileAccess != 0);
        s.resetByDc->SetChecked(r.ResetByDc != 0);
        ShowReaderValue(s.carWaitTime, r.CarWaitTime, kTenths);
        ShowReaderValue(s.accWaitTime, r.AccWaitTime, kTenths);
        ShowReaderValue(s.gateWaitTime, r.GateWaitTime, kTenths);
        ShowReaderValue(s.accDefaultTime, r.AccDefaultTime, kTenths);
    }
}

// The up-down takes whole units within its range; a reader value it cannot
// hold is shown as the reader holds it in the edit, never as a nearby value.
void TfrmMain::ShowReaderValue(TUpDown* ud, std::uint16_t value, int unit) {
    // A memory time of 35 tenths gives whole 3 with a remainder, so the edit gets the text of 35
    // tenths instead of a plain 3. A dumping of 40 has no remainder with unit 1 but lies above the
    // maximum of 31, so the edit shows 40.
    const int whole = value / unit;
    ud->SetPosition(whole);
    if (value % unit != 0 || whole < ud->Min() || whole > ud->Max())
        ud->Associate()->SetText(unit == kTenths ? TenthsText(value) : QString::number(value));
    // The text is taken after the edit has reached its final form. FieldValue compares against it
    // to see whether the user changed the field, so saving it any earlier would make an untouched
    // field look edited.
    heldValues_.insert(ud, {value, ud->Associate()->Text()});
}

// A field still showing the reader's value gives that value back unchanged,
// so Activate never changes what the user did not edit.
std::uint16_t TfrmMain::FieldValue(const TUpDown* ud, int unit) const {
    // For a reader value of 35 tenths, an untouched field gives 35 back, while multiplying the
    // whole position would give 30. Once the text differs, the position counts: 4 seconds become
    // 40.
    const auto held = heldValues_.constFind(ud);
    if (held != heldValues_.cend() && ud->Associate()->Text() == held->shown)
        return held->value;
    return static_cast<std::uint16_t>(ud->Position() * unit);
}

// ---------------------------------------------------------------- mode pages and activation

void TfrmMain::ShowPage(Page page) {
    pgcScreens->SetActivePageIndex(page);
    // The options page has nothing to activate, so the button is hidden there.
    btnSave->setVisible(pgcScreens->ActivePageIndex() != pgProgOption);
}

void TfrmMain::edtMemTimeMon1KeyPress(QChar& key) {
    // Control characters such as backspace (8), the space and digits pass; other keys are replaced
    // by a null character. A decimal separator cannot be typed, so a fractional time appears only
    // when the reader itself holds one.
    if (key.unicode() <= 32 || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return;
    key = QChar();
}

bool TfrmMain::WriteChannelParams(std::uint16_t active1, std::uint16_t memTime1,
                                  std::uint16_t dumping1, std::uint16_t active2,
                                  std::uint16_t memTime2, std::uint16_t dumping2) {
    // The lambdas refer to the parameters of this method, which is sound because WriteInTurn calls
    // them before it returns. The order, both activities, both memory times and both dumpings, is
    // also the order in which names appear in a failure message.
    const std::uint16_t a = Addr();
    return WriteInTurn(
        {{NumberedName(SNameActivity, 1), [&] { return SetChannelActivity(a, 1, active1); }},
         {NumberedName(SNameActivity, 2), [&] { return SetChannelActivity(a, 2, active2); }},
         {NumberedName(SNameMemTime, 1), [&] { return SetTagMemTime(a, 1, memTime1); }},
         {NumberedName(SNameMemTime, 2), [&] { return SetTagMemTime(a, 2, memTime2); }},
         {NumberedName(SNameDumping, 1), [&] { return SetDumping(a, 1, dumping1); }},
         {NumberedName(SNameDumping, 2), [&] { return SetDumping(a, 2, dumping2); }}});
}

bool TfrmMain::WriteChannelParamsOf(Page page) {
    const auto& c = channels[page];
    const auto active = [&](int ch) -> std::uint16_t {
        // A page without an activity box writes the channel as active, so activating On the fly
        // turns on both channels.
        return c[ch].active == nullptr ? 1 : FlagByte(c[ch].active->Checked());
    };
    // All six values are taken from the fields before the first write. An edit that arrives while
    // a status is being shown therefore cannot mix into this set.
    return WriteChannelParams(active(0), FieldValue(c[0].memTime, kTenths),
                              FieldValue(c[0].dumping, 1), active(1),
                              FieldValue(c[1].memTime, kTenths), FieldValue(c[1].dumping, 1));
}

bool TfrmMain::WriteAccessConfig() {
    // A record that was written is known from then on, even if it was never read, because the
    // reader now holds exactly these values. Later activations then need no confirmation for that
    // channel.
    const auto write = [this](int ch) {
        const std::uint16_t stat =
            SetAccessConfig(Addr(), static_cast<std::uint16_t>(ch + 1), &AccessConfig[ch]);
        if (stat == dsOK)
            accessKnown_[ch] = true;
        return stat;
    };
    return WriteInTurn({{NumberedName(SNameAccess, 1), [&] { return write(0); }},
                        {NumberedName(SNameAccess, 2), [&] { return write(1); }}});
}

// Every page's activation ends showing its first failing call: a page that
// goes on after a failed write must not end with the read-back's OK. An
// access record the reader never gave is written only when the user agrees.
void TfrmMain::actActivateExecute() {
    const auto page = static_cast<Page>(pgcScreens->ActivePageIndex());
    const bool writesAccess = page == pgOneTouch || page == pgNoGate || page == pgStandard;
    // The access pages set only some fields of a record and send it whole. If a channel was never
    // read or written, the other fields would be zeros from the start-up and not the reader's
    // settings, hence the question. Refusing ends the command before anything is sent or recorded.
    if (writesAccess && !(accessKnown_[0] && accessKnown_[1]) && !ConfirmWriteUnread())
        return;
    // Both are cleared so that the message tells only about this activation.
    failure_ = {};
    afterFailure_ = {};
    // Taken before the writes, because the read-back inside ActivatePage passes a serial to the
    // recorder again, or none if it fails. The event belongs to the reader that was known when the
    // activation began.
    const std::optional<fleet::Serial> reader = recorder_->KnownSerial();
    ActivatePage(page);
    // Done before the event is recorded and the failure reported. A failure without a text came
    // from the read-back, and then there are no unsent writes to list.
    if (!failure_.message.isEmpty())
        failure_.message = ActivationMessage();
    recorder_->WriteFor(reader, fleet::EventKind::Activate, failure_.status, ModeName(page));
    Report(failure_);
}

// Monitoring stops at its first failure and leaves the mode unchanged. The other pages go on to
// the mode and the read-back whatever failed, and failure_ and afterFailure_ collect what
// happened, which is why the results of their writes are not used here.
void TfrmMain::ActivatePage(Page page) {
    switch (page) {
    case pgMonitoring:
        if (!WriteChannelParamsOf(pgMonitoring)) {
            // The mode write is skipped here outside WriteInTurn, so it has to be added to the
            // unsent list by hand for the message to be complete.
            afterFailure_.notSent << ResText(SNameMode);
            return;
        }
        if (!Written(SetDeviceMode(Addr(), pgMonitoring), ResText(SNameMode)))
            return;
        ReadAndShowReaderParams();
        return;
    case pgOnTheFly:
        WriteChannelParamsOf(pgOnTheFly);
        Written(SetDeviceMode(Addr(), pgOnTheFly), ResText(SNameMode));
        ReadReaderParams();
        ShowReaderParams();
        ShowChannelParams();
        return;
    case pgOneTouch:
        WriteChannelParamsOf(pgOneTouch);
        for (int ch = 0; ch < 2; ++ch) {
            TAccessConfig& r = AccessConfig[ch];
            const OneTouchAccess& a = oneTouch[ch];
            r.WaitTag = FieldValue(a.waitTag, kTenths);
            r.CheckOpposit = FlagByte(a.checkOpposit->Checked());
            r.CarSensInv = FlagByte(a.carSensInv->Checked());
            // This page has no box for the car sensor; the mode is always activated with it
            // switched on. Fields that are not set here, such as the gate sensor and its times, go
            // back as the record holds them.
            r.CarSensor = 1;
            r.UseButton = FlagByte(a.useButton->Checked());
            r.DelProcessed = FlagByte(a.delProcessed->Checked());
        }
        ActivateWithAccess(pgOneTouch);
        return;
    case pgNoGate:
        WriteChannelParamsOf(pgNoGate);
        for (int ch = 0; ch < 2; ++ch) {
            // Only these two fields belong to the No gate page. The rest of the record is sent
            // back as it was last read or written.
            AccessConfig[ch].CheckOpposit = FlagByte(noGate[ch].checkOpposit->Checked());
            AccessConfig[ch].UseButton = FlagByte(noGate[ch].useButton->Checked());
        }
        ActivateWithAccess(pgNoGate);
        return;
    case pgStandard:
        WriteChannelParamsOf(pgStandard);
        for (int ch = 0; ch < 2; ++ch) {
            TAccessConfig& r = AccessConfig[ch];
            const StandardAccess& s = standard[ch];
            r.CheckOpposit = FlagByte(s.checkOpposit->Checked());
            r.CarSensor = FlagByte(s.carSensor->Checked());
            r.CarSensInv = FlagByte(s.carSensInv->Checked());
            r.GateSens = FlagByte(s.gateSens->Checked());
            r.GateSensInv = FlagByte(s.gateSensInv->Checked());
            r.UseButton = FlagByte(s.useButton->Checked());
            r.LockWhileAccess = FlagByte(s.lockWhileAccess->Checked());
            r.ResetByDc = FlagByte(s.resetByDc->Checked());
            r.CarWaitTime = FieldValue(s.carWaitTime, kTenths);
            r.AccWaitTime = FieldValue(s.accWaitTime, kTenths);
            r.GateWaitTime = FieldValue(s.gateWaitTime, kTenths);
            r.AccDefaultTime = FieldValue(s.accDefaultTime, kTenths);
        }
        ActivateWithAccess(pgStandard);
        return;
    default: // the options page has nothing to activate
        return;
    }
}

// The common end of the access pages: write the records, set the mode, read everything back and
// show it. The records in AccessConfig must be filled in beforehand. The read-back replaces them,
// so after a successful read the pages show what the reader holds, not what was asked for.
void TfrmMain::ActivateWithAccess(Page page) {
    WriteAccessConfig();
    // The page number is sent as the mode number.
    Written(SetDeviceMode(Addr(), page), ResText(SNameMode));
    ReadReaderParams();
    ReadAccessConfig();
    ShowReaderParams();
    ShowChannelParams();
    ShowAccessParams();
}

// ---------------------------------------------------------------- commands

void TfrmMain::actLoadSettingsExecute() {
    if (!OpenDialog->Execute())
        return;
    // The new settings take effect in order: load them, report addresses that do not read, then
    // restart the connection with the interface they name. Cancelling the dialog changes nothing
    // and leaves the connection running.
    LoadSettings(OpenDialog->FileName());
    ReportBadAddresses(OpenDialog->FileName());
    StartConnection(AppSettings.InterfaceType);
}

void TfrmMain::actSaveSettingsExecute() {
    if (!SaveDialog->Execute())
        return;
    SaveSettings(SaveDialog->FileName());
}

// The reader as every other command reaches it: the interface in use, the
// reader IP and the RS-485 address of the settings.
static reader::Connection CurrentConnection(int interfaceIndex) {
    // Index 0 is Ethernet, as in the interface group. The spaces are taken out because the setting
    // keeps the address in the form the edit shows it.
    return reader::Connection{interfaceIndex == 0, StripSpaces(AppSettings.ReaderIp),
                              AppSettings.Rs485Addr};
}

void TfrmMain::actSaveReaderConfigExecute() {
    SaveReaderConfiguration(this, CurrentConnection(rgrInterfaceType->ItemIndex()));
}

// The read-out shows what the reader holds after the writes.
void TfrmMain::actApplyReaderConfigExecute() {
    std::uint16_t failed = dsOK;
    // The read-out happens only when the call answers true, and it carries the apply's failure
    // along, so a good read does not replace that failure in the status bar.
    if (ApplyReaderConfiguration(this, CurrentConnection(rgrInterfaceType->ItemIndex()), &failed))
        ReadReaderAfter(failed);
}

void TfrmMain::actSetDefaultParamsExecute() {
    if (platform::Application()->MessageDlg(ResText(SConfirmDefaults), mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    TFailure failure;
    // The inner call runs first, RecordWrite passes its status to the inventory and answers the
    // same status, and Failed turns it into a message if it is not OK. Recording never changes the
    // result the user sees.
    failure.Failed(RecordWrite(fleet::EventKind::DefaultParams, ResetReaderParams(Addr())),
                   SNameReset);
    Report(failure);
}

void TfrmMain::actSetWebPwdExecute() {
    if (frmWebPassword->ShowModal() != mrOk)
        return;
    std::uint8_t buffer[KLX_PASSWORD_BUFFER] = {};
    // count tells the library how many bytes of the buffer belong to the password. The inventory
    // record below gets only the kind of event and the status, not the password.
    const std::uint16_t count = frmWebPassword->PasswordBytes(buffer);
    TFailure failure;
    failure.Failed(
        RecordWrite(fleet::EventKind::WebPasswordSet, SetWebPassword(Addr(), buffer, count)),
        SNameSetWebPwd);
    Report(failure);
}

void TfrmMain::actClearWebPwdExecute() {
    TFailure failure;
    failure.Failed(RecordWrite(fleet::EventKind::WebPasswordCleared, ClearWebPassword(Addr())),
                   SNameClearWebPwd);
    Report(failure);
}

// Modal over the main window; a file applied on the way shows in the read-out.
void TfrmMain::actCommissionExecute() {
    const TOnDemandWindows* windows = OpenOnDemandWindows();
    // A true answer leads to a fresh read-out; dsOK means there is no earlier failure to keep in
    // the status bar.
    if (windows != nullptr && windows->Commission(CurrentConnection(rgrInterfaceType->ItemIndex()),
                                                  DefaultSettingsFileName(), this))
        ReadReaderAfter(dsOK);
}

// Modeless: the main window stays in use beside it.
void TfrmMain::actFleetInventoryExecute() {
    // The current window pointer goes in and the one to keep comes back, so the window can be
    // reused on the next call. The destructor deletes the window through this pointer.
    if (const TOnDemandWindows* windows = OpenOnDemandWindows())
        frmFleetInventory = windows->ShowFleetInventory(frmFleetInventory, *recorder_, this);
}

const TOnDemandWindows* TfrmMain::OpenOnDemandWindows() {
    QString error;
    const TOnDemandWindows* windows = OnDemandWindows(error);
    // The user is told here, so callers only have to check for null and stop.
    if (windows == nullptr)
        platform::Application()->MessageDlg(error, mtError, mbOK);
    return windows;
}

void TfrmMain::actAddressSetupExecute() {
    frmNetConfig->ShowModal();
    // Done however the dialog was closed; its result is not looked at.
    StoreNetworkEdits();
    UpdateStatus(rgrInterfaceType->ItemIndex());
    // Starts the library only if an earlier Ethernet start was held back and both addresses now
    // read. The flag is set only for Ethernet, hence the fixed 0.
    if (addressesHeldBack_ && ConnectionAddressesRead())
        StartConnection(0);
}

void TfrmMain::ShowTool(TForm* form) {
    form->ShowModal();
}

// The network dialog's edits hold the addresses the user has seen or typed.
void TfrmMain::StoreNetworkEdits() {
    const TfrmNetConfig* n = frmNetConfig;
    AppSettings.ReaderIp = n->AddressText(n->edtIP);
    AppSettings.HostIp = n->AddressText(n->edtSrv);
    AppSettings.NetMask = n->AddressText(n->edtMask);
    AppSettings.NetGate = n->AddressText(n->edtIntGateIp);
    AppSettings.PriDnsIp = n->AddressText(n->edtPrimaryDns);
    AppSettings.SecDnsIp = n->AddressText(n->edtSecondaryDns);
}

// ---------------------------------------------------------------- closing

void TfrmMain::actFileExitExecute() {
    close();
}

void TfrmMain::FormCloseQuery(bool& canClose) {
    canClose = true;
}

void TfrmMain::FormClose() {
    // The settings are collected from the controls before the library is stopped and are written
    // at the very end.
    AppSettings.InterfaceType = rgrInterfaceType->ItemIndex();
    StoreNetworkEdits();
    DllStop();
    // Waits before each check, so closing takes at least 100 ms, and it goes on after 50 tries
    // even if the library still reports itself as started.
    for (int poll = 0; poll < kStopPollLimit; ++poll) {
        platform::Sleep(kStopPollMs);
        if (DllStarted() == 0)
            break;
    }
    AppSettings.AutoSave = cbxAutoStoreSettings->Checked();
    // An empty name saves to the program's own settings file, the one FormCreate loads. With
    // autosave off, the values gathered above are dropped with the program.
    if (AppSettings.AutoSave)
        SaveSettings(QString());
}
