/*
 * Reads firmware and serial from the reader and collects the site, gate and installer that go with
 * them. BeginPage fills blank labels from the settings file, then ReadIdentity runs the step and,
 * once it has passed, AskLabels looks the serial up in the inventory. The inventory's answer may
 * come later, so it is checked against what the edits held when it was asked for. validatePage
 * moves the labels into the shared commissioning, and KeepLastUse writes them back to the settings
 * file for the next run.
 */
#include "CommissionIdentityPage.h"

#include "FleetRecorder.h"
#include "IniFile.h"
#include "Klx45Dll.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("COMMISSIONING");
const QString kSiteKey = QStringLiteral("LAST_SITE");
const QString kGateKey = QStringLiteral("LAST_GATE");
const QString kInstallerKey = QStringLiteral("LAST_INSTALLER");

// A missing key gives an empty string, which leaves the edit blank.
QString LastUse(const QString& key, const QString& file) {
    return platform::GetPrivateProfileString(kSection, key, QString(), file);
}

} // namespace

void KeepLastUse(const fleet::Commissioning& c, const QString& settingsFile) {
    platform::WritePrivateProfileString(kSection, kSiteKey, c.site, settingsFile);
    platform::WritePrivateProfileString(kSection, kGateKey, c.gate, settingsFile);
    platform::WritePrivateProfileString(kSection, kInstallerKey, c.installer, settingsFile);
}

TCommissionIdentityPage::TCommissionIdentityPage(TCommissionRun& run, const QString& settingsFile,
                                                 QWidget* parent)
    : TCommissionPage(run, parent), settingsFile_(settingsFile) {
    setObjectName(QStringLiteral("pgIdentity"));
    setTitle(ResText(SCmsIdentityTitle));
    setSubTitle(ResText(SCmsIdentityText));

    edtSerial = CreateEdit("edtSerial", true, 260);
    edtModel = CreateEdit("edtModel", true, 260);
    edtFirmware = CreateEdit("edtFirmware", true, 260);
    edtSite = CreateEdit("edtSite", false, 260);
    edtGate = CreateEdit("edtGate", false, 260);
    edtInstaller = CreateEdit("edtInstaller", false, 260);
    btnReadAgain = CreateButton("btnReadAgain", ResText(SCmsReadAgain), this);
    btnReadAgain->setAutoDefault(false);
    btnReadAgain->OnClick = [this] { btnReadAgainClick(); };

    auto* grid = new QGridLayout;
    // Each row ties a label's name to its edit and caption; the order here is the order on the
    // page.
    const std::pair<const char*, std::pair<TEdit*, const platform::TResStringRec*>> rows[] = {
        {"lblSerial", {edtSerial, &SCmsSerial}},
        {"lblModel", {edtModel, &SCmsModel}},
        {"lblFirmware", {edtFirmware, &SCmsFirmware}},
        {"lblSite", {edtSite, &SCmsSite}},
        {"lblGate", {edtGate, &SCmsGate}},
        {"lblInstaller", {edtInstaller, &SCmsInstaller}},
    };
    int row = 0;
    for (const auto& [name, field] : rows) {
        grid->addWidget(CreateInputLabel(name, ResText(*field.second), field.first), row, 0);
        grid->addWidget(field.first, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto* again = new QHBoxLayout;
    again->addStretch(1);
    again->addWidget(btnReadAgain);
    Body()->addLayout(grid);
    Body()->addLayout(again);
    // The base class announces only the end of a step. Without these connections the wizard would
    // not ask isComplete again as the installer types, and Next would keep its old state.
    for (TEdit* edit : {edtSite, edtGate, edtInstaller})
        connect(edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
}

// Needs both the ended step and three labels that are more than blanks.
bool TCommissionIdentityPage::isComplete() const {
    return TCommissionPage::isComplete() && !edtSite->text().trimmed().isEmpty() &&
           !edtGate->text().trimmed().isEmpty() && !edtInstaller->text().trimmed().isEmpty();
}

// ---------------------------------------------------------------- the read-out

void TCommissionIdentityPage::BeginPage() {
    const std::pair<TEdit*, const QString*> lastUse[] = {
        {edtSite, &kSiteKey}, {edtGate, &kGateKey}, {edtInstaller, &kInstallerKey}};
    // Only blank edits are filled, so what the installer typed survives Read again and a return to
    // the page. This comes before ReadIdentity because AskLabels takes the edits' texts as its
    // starting point.
    for (const auto& [edit, key] : lastUse)
        if (edit->text().trimmed().isEmpty())
            edit->SetText(LastUse(*key, settingsFile_));
    ReadIdentity(AddStep(fleet::StepKind::Identity));
}

// Firmware, then serial, as the read-out reads them; the model is the one
// this program sets up.
void TCommissionIdentityPage::ReadIdentity(std::size_t step) {
    StartStep(step);
    for (TEdit* edit : {edtSerial, edtModel, edtFirmware})
        edit->clear();
    fleet::Commissioning& c = Run().commissioning;
    // Serial and firmware are cleared before the calls, so a failed read cannot leave those of an
    // earlier one in the commissioning.
    c.serial = {};
    c.firmware.clear();
    c.model = QStringLiteral("KLX45R");
    TReaderVersion version{};
    if (!ReaderCall(step, GetVersion(ReaderAddr(), &version), SNotRead, ResText(SCmsFirmware)))
        return;
    // Bytes 5 and 6 are printed as decimal numbers: 2 and 7 give "2.7".
    c.firmware = QStringLiteral("%1.%2").arg(version.Bytes[5]).arg(version.Bytes[6]);
    edtFirmware->SetText(c.firmware);
    std::uint8_t serial[KLX_SERIAL_BUFFER] = {};
    if (!ReaderCall(step, ReadSerial(ReaderAddr(), serial), SNotRead, ResText(SCmsSerial)))
        return;
    // Copies as many bytes as c.serial holds, which must not exceed KLX_SERIAL_BUFFER.
    std::copy(serial, serial + c.serial.size(), c.serial.begin());
    edtSerial->SetText(fleet::SerialReadOutText(c.serial));
    edtModel->SetText(c.model);
    // Passed before the inventory is asked, so the step does not depend on the inventory being
    // there or knowing the reader.
    PassStep(step);
    AskLabels(c.serial);
}

// The inventory's site and gate of this reader replace what the last use
// gave, unless the installer has typed since.
void TCommissionIdentityPage::AskLabels(const fleet::Serial& serial) {
    FleetRecorder* recorder = FleetRecorder::Instance();
    if (recorder == nullptr)
        return;
    // The texts as they stand now; the answer compares against them to notice typing in the
    // meantime.
    const QString site = edtSite->text(), gate = edtGate->text();
    TCommissionIdentityPage* page = this; // the answer runs only while the page lives
    // Works in two stages: the outer function only queries the inventory and copies the row, and
    // the function it returns touches the edits. A missing inventory or an unsuccessful lookup
    // returns an empty function, so the labels stay.
    recorder->Ask(
        this, [page, serial, site, gate](FleetStore* inventory, QString*) -> std::function<void()> {
            if (inventory == nullptr)
                return [] {};
            const fleet::Result<fleet::ReaderHistory> known = inventory->Show(serial);
            if (!known.Ok())
                return [] {};
            const fleet::ReaderRow reader = known.value.reader;
            return [page, site, gate, reader] {
                // If the site was "North" when asked and the inventory says "South", the edit
                // becomes "South"; if it has since been changed to "East", it stays. The gate is
                // decided on its own in the same way.
                if (!reader.site.isEmpty() && page->edtSite->text() == site)
                    page->edtSite->SetText(reader.site);
                if (!reader.gate.isEmpty() && page->edtGate->text() == gate)
                    page->edtGate->SetText(reader.gate);
            };
        });
}

void TCommissionIdentityPage::btnReadAgainClick() {
    initializePage();
}

bool TCommissionIdentityPage::validatePage() {
    fleet::Commissioning& c = Run().commissioning;
    c.site = edtSite->text().trimmed();
    c.gate = edtGate->text().trimmed();
    c.installer = edtInstaller->text().trimmed();
    // Nothing is left to refuse here, since isComplete keeps Next closed while a label is blank.
    return true;
}
