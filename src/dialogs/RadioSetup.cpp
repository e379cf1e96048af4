/*
 * Shows the radio configuration of the reader's two channels and writes it back. Opening the
 * window reads channel 1 and then channel 2 into the two groups of controls. The send button
 * rebuilds both records from the controls and writes them in the same order, and in both
 * directions a failure on channel 1 leaves channel 2 untried. readOk_ remembers whether both reads
 * succeeded, so that a write of values the reader did not give is confirmed first. ReadRadioConfig
 * and WriteRadioConfig must agree on the place of each field in the record.
 */
#include "RadioSetup.h"

#include "FleetRecorder.h"
#include "RUtils.h"
#include "Settings.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

TfrmRadioSetup* frmRadioSetup = nullptr;

namespace {

// Byte 13 of the record: bits 1-0 RF power, 4-2 crystal, 5 data rate,
// 6 communication mode, 7 receive channels.
constexpr int kPowerShift = 0, kXoShift = 2, kRateShift = 5, kModeShift = 6, kChannelsShift = 7;
// Byte 12: bit 0 CRC on, bit 1 16-bit CRC, bits 7-2 address length.
constexpr int kCrc16Shift = 1, kAddrLengthShift = 2;
// Byte 14: bit 0 direction, bits 7-1 RF channel.
constexpr int kChNumberShift = 1;

// The frequency is this base plus the RF channel in MHz: channel 50 is 2450 MHz, and the range 0
// to 127 ends at 2527 MHz.
constexpr int kBaseFrequencyMHz = 2400;

QString FrequencyText(int rfChannel) {
    return QString::number(kBaseFrequencyMHz + rfChannel);
}

QString GroupCaption(int ch) {
    return QStringLiteral("Channel %1 Configuration").arg(ch);
}

// Joins stem and channel number into an object name, as in "sedChNumber_1", so that the same
// control has a distinct name in each group.
QString Named(const char* stem, int ch) {
    return QString::fromLatin1(stem) + QLatin1Char('_') + QString::number(ch);
}

// A radio group that only shows what was read.
TRadioGroup* ShowingRadioGroup(QWidget* parent, const QString& name, const QString& caption,
                               const QStringList& items, int itemIndex) {
    auto* group = new TRadioGroup(caption, parent);
    group->setObjectName(name);
    group->Items()->Assign(items);
    group->SetItemIndex(itemIndex);
    group->setEnabled(false);
    // Items close together, as a dense service window has them.
    group->layout()->setContentsMargins(8, 2, 8, 4);
    group->layout()->setSpacing(0);
    return group;
}

TSpinEdit* SpinEdit(QWidget* parent, const QString& name, int min, int max, int value,
                    bool editable) {
    auto* sed = new TSpinEdit(parent);
    sed->setObjectName(name);
    // The range goes first, because a spin box clamps a value to the range in force.
    sed->SetRange(min, max);
    sed->SetValue(value);
    sed->setEnabled(editable);
    sed->setMinimumWidth(64);
    return sed;
}

// A spin edit with its label on a row of `rows`; the label names it and the
// group says which one it is (both groups have a "Ch1" and a "Ch2").
TSpinEdit* LabelledSpinEdit(TGroupBox* group, QFormLayout* rows, const QString& lblName,
                            const QString& caption, TSpinEdit* sed) {
    auto* label = new TLabel(caption, group);
    label->setObjectName(lblName);
    label->setBuddy(sed);
    // MarkRead replaces this description when the group's caption changes.
    sed->setAccessibleDescription(group->Caption());
    rows->addRow(label, sed);
    return sed;
}

// A value read from the reader beyond the group's last item picks the last.
void ShowItem(TRadioGroup* group, int value) {
    // Only the crystal field can go beyond its items: its three bits reach 7 while the group has
    // five items, so a 6 selects item 4. The other fields have exactly as many items as values.
    group->SetItemIndex(std::min(value, group->Items()->Count() - 1));
}

std::uint8_t Bit(bool set, int shift) {
    return static_cast<std::uint8_t>((set ? 1 : 0) << shift);
}

// Nothing is masked, so the value must fit the bits left above the shift. The edits' limits ensure
// it for the address length, 40 << 2 = 160, and for the RF channel, 127 << 1 = 254.
std::uint8_t Field(int value, int shift) {
    return static_cast<std::uint8_t>(value << shift);
}

} // namespace

// ---------------------------------------------------------------- creation

TfrmRadioSetup::TfrmRadioSetup(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRadioSetup"));
    SetCaption(QStringLiteral("Radio channels setup"));
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    ch1_ = CreateChannelGroup(1);
    ch2_ = CreateChannelGroup(2);
    // Bound only after both groups exist: the handlers use ch1_ and ch2_, which are assigned when
    // CreateChannelGroup returns. The first frequency is therefore set there and not by a handler.
    platform::Bind(ch1_.sedChNumber, &QSpinBox::valueChanged, this,
                   [this] { sedChNumber_1Change(); });
    platform::Bind(ch2_.sedChNumber, &QSpinBox::valueChanged, this,
                   [this] { sedChNumber_2Change(); });

    btnSend = CreateButton("btnSend", QStringLiteral("Set..."), this);
    btnSend->SetDefault(true);
    btnSend->OnClick = [this] { btnSendClick(); };
    btnCancel = CreateCloseButton("btnCancel", this);

    // ShowStatus writes to the third panel, so there must be at least three.
    sbrStatus = CreateStatusBar(this, {200, 200, 200});

    auto* groups = new QHBoxLayout;
    groups->setSpacing(10);
    groups->addWidget(ch1_.grbNrfConfig);
    groups->addWidget(ch2_.grbNrfConfig);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 8);
    body->setSpacing(10);
    body->addLayout(groups);
    body->addLayout(buttons);
    FixBorderToLayout(this, LayOutAboveStatusBar(this, body, sbrStatus));

    OnShow = [this] { FormShow(); };
}

// Builds the controls of one channel and returns the pointers to them. The widgets belong to their
// Qt parents, so the structure can be copied freely. Controls created as disabled show what was
// read, but their values are written back too, which is why they need a real reading behind them.
TfrmRadioSetup::TChannelControls TfrmRadioSetup::CreateChannelGroup(int ch) {
    TChannelControls c{};
    c.grbNrfConfig = new TGroupBox(GroupCaption(ch), this);
    c.grbNrfConfig->setObjectName(Named("grbNrfConfig", ch));
    QWidget* box = c.grbNrfConfig;
    const auto subGroup = [box, ch](const char* stem, const QString& caption) {
        auto* group = new TGroupBox(caption, box);
        group->setObjectName(Named(stem, ch));
        return group;
    };

    c.rgrRxTx = ShowingRadioGroup(box, Named("rgrRxTx", ch), QStringLiteral("RX/TX"),
                                  {QStringLiteral("TX mode"), QStringLiteral("RX mode")}, 1);

    TGroupBox* rfChannel = subGroup("grbRFChannel", QStringLiteral("RF Channel"));
    // The record keeps the RF channel in seven bits, hence the limit of 127.
    c.sedChNumber = SpinEdit(rfChannel, Named("sedChNumber", ch), 0, 127, 50, true);
    c.sedChNumber->setAccessibleName(rfChannel->Caption());
    c.lblFrequency = new TLabel(FrequencyText(50), rfChannel);
    c.lblFrequency->setObjectName(Named("lblFrequency", ch));
    QFont bold = c.lblFrequency->font();
    bold.setBold(true);
    c.lblFrequency->setFont(bold);
    c.lblFrequency->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured after the bold font is set, as bold digits can be wider. Each frequency in the
    // range has four digits, so the row keeps its width while the number changes.
    c.lblFrequency->setMinimumWidth(
        c.lblFrequency->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 4);
    auto* mhz = new TLabel(QStringLiteral("MHz"), rfChannel);
    mhz->setObjectName(Named("lblMHz", ch));
    auto* rfRow = new QHBoxLayout(rfChannel);
    rfRow->setContentsMargins(8, 4, 8, 6);
    rfRow->addWidget(c.sedChNumber);
    rfRow->addWidget(c.lblFrequency);
    rfRow->addWidget(mhz);
    rfRow->addStretch(1);

    c.rgrRFPower = ShowingRadioGroup(box, Named("rgrRFPower", ch), QStringLiteral("RF Power"),
                                     {QStringLiteral("-20 dBm"), QStringLiteral("-10 dBm"),
                                      QStringLiteral("-  5 dBm"), QStringLiteral("   0 dBm")},
                                     0);
    c.rgrXOFrequency = ShowingRadioGroup(
        box, Named("rgrXOFrequency", ch), QStringLiteral("XO Frequency"),
        {QStringLiteral(" 4 MHz"), QStringLiteral(" 8 MHz"), QStringLiteral("12 MHz"),
         QStringLiteral("16 MHz"), QStringLiteral("20 MHz")},
        3);
    c.rgrDataRate = ShowingRadioGroup(box, Named("rgrDataRate", ch), QStringLiteral("Data Rate"),
                                      {QStringLiteral("250 kbps"), QStringLiteral("1    mbps")}, 1);
    c.rgrCommMode =
        ShowingRadioGroup(box, Named("rgrCommMode", ch), QStringLiteral("Comm Mode"),
                          {QStringLiteral("Direct Mode"), QStringLiteral("Shock Burst")}, 1);
    c.rgrChannels =
        ShowingRadioGroup(box, Named("rgrChannels", ch), QStringLiteral("Channels"),
                          {QStringLiteral("1 Channel"), QStringLiteral("2 Channels")}, 0);

    TGroupBox* crc = subGroup("grbCRCControl", QStringLiteral("CRC Control"));
    c.cbxCRCEnable = new TCheckBox(QStringLiteral("CRC Enable"), crc);
    c.cbxCRCEnable->setObjectName(Named("cbxCRCEnable", ch));
    c.cbxCRC_16 = new TCheckBox(QStringLiteral("CRC 16 bit"), crc);
    c.cbxCRC_16->setObjectName(Named("cbxCRC_16", ch));
    auto* crcRows = new QVBoxLayout(crc);
    crcRows->setContentsMargins(8, 2, 8, 4);
    crcRows->setSpacing(0);
    // Both boxes start checked and cannot be changed by the user; a successful read sets them from
    // the record.
    for (TCheckBox* b : {c.cbxCRCEnable, c.cbxCRC_16}) {
        b->SetChecked(true);
        b->setEnabled(false);
        crcRows->addWidget(b);
    }

    TGroupBox* addr = subGroup("grbAddrControl", QStringLiteral("Addr Control"));
    auto* addrRows = new QFormLayout(addr);
    addrRows->setContentsMargins(8, 4, 8, 6);
    addrRows->setVerticalSpacing(4);
    // The edits that follow start with the form's own values, which stand until a read succeeds.
    // Of the address edits only Ch1 can be changed by the user.
    c.sedAddrLength =
        LabelledSpinEdit(addr, addrRows, Named("lblAddrLength", ch), QStringLiteral("Length"),
                         SpinEdit(addr, Named("sedAddrLength", ch), 4, 40, 8, false));
    c.sedAddrCh1 = LabelledSpinEdit(addr, addrRows, Named("lblAddrCh1", ch), QStringLiteral("Ch1"),
                                    SpinEdit(addr, Named("sedAddrCh1", ch), 4, 255, 53, true));
    c.sedAddrCh2 = LabelledSpinEdit(addr, addrRows, Named("lblAddrCh2", ch), QStringLiteral("Ch2"),
                                    SpinEdit(addr, Named("sedAddrCh2", ch), 4, 255, 53, false));

    TGroupBox* width = subGroup("grbDataWidth", QStringLiteral("Data Width"));
    auto* widthRows = new QFormLayout(width);
    widthRows->setContentsMargins(8, 4, 8, 6);
    widthRows->setVerticalSpacing(4);
    c.sedDataWidth1 =
        LabelledSpinEdit(width, widthRows, Named("lblDataWidth1", ch), QStringLiteral("Ch1"),
                         SpinEdit(width, Named("sedDataWidth1", ch), 4, 48, 48, false));
    c.sedDataWidth2 =
        LabelledSpinEdit(width, widthRows, Named("lblDataWidth2", ch), QStringLiteral("Ch2"),
                         SpinEdit(width, Named("sedDataWidth2", ch), 4, 48, 48, false));

    // Two columns of small groups, aligned row by row.
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setVerticalSpacing(4);
    // Each inner pair is one row of the grid, left then right. The loop below has a fixed count of
    // 5, so a row added here needs that number raised as well.
    QWidget* const cells[][2] = {{c.rgrRxTx, rfChannel},
                                 {c.rgrRFPower, c.rgrXOFrequency},
                                 {c.rgrDataRate, c.rgrCommMode},
                                 {c.rgrChannels, crc},
                                 {addr, width}};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 2; ++col)
            grid->addWidget(cells[row][col], row, col);
    return c;
}

// ---------------------------------------------------------------- status

std::uint16_t TfrmRadioSetup::ShowStatus(std::uint16_t stat) {
    // Processing the messages lets the text appear before the next call to the reader. Events can
    // therefore run between the reads and writes of the two channels.
    sbrStatus->Panel(2)->SetText(StatusText(stat));
    platform::Application()->ProcessMessages();
    return stat;
}

// ---------------------------------------------------------------- showing

void TfrmRadioSetup::FormShow() {
    CenterOn(parentWidget());
    ch1_.sedChNumber->setFocus();
    const bool read1 = ReadRadioConfig1() == dsOK;
    // Channel 2 is not asked when channel 1 failed; it then counts as unread and is marked so as
    // well.
    const bool read2 = read1 && ReadRadioConfig2() == dsOK;
    MarkRead(ch1_, 1, read1);
    MarkRead(ch2_, 2, read2);
    readOk_ = read1 && read2;
    // One message covers both cases. res still holds the status of the last read tried, and the
    // number names that channel: 2 when the first read succeeded, else 1.
    if (!readOk_)
        Succeeded(res, SNotRead, NumberedName(SNameRadioConfig, read1 ? 2 : 1));
}

// A group the last opening could not read shows the form's values or an
// earlier opening's: its caption, which its inputs carry too, says so.
void TfrmRadioSetup::MarkRead(TChannelControls& c, int ch, bool read) {
    // The caption is built anew from the channel number each time, so a good read removes an old
    // mark and repeated failures do not pile marks up.
    const QString caption =
        read ? GroupCaption(ch) : FormatText(ResText(SNotReadMark), {GroupCaption(ch)});
    c.grbNrfConfig->SetCaption(caption);
    for (TSpinEdit* sed :
         {c.sedAddrLength, c.sedAddrCh1, c.sedAddrCh2, c.sedDataWidth1, c.sedDataWidth2})
        sed->setAccessibleDescription(caption);
}

std::uint16_t TfrmRadioSetup::ReadRadioConfig1() {
    return ReadRadioConfig(1, rcfg1, ch1_);
}

std::uint16_t TfrmRadioSetup::ReadRadioConfig2() {
    return ReadRadioConfig(2, rcfg2, ch2_);
}

// Reads one channel's record and spreads its bytes over the controls. On failure it returns before
// any control changes, so the group keeps what it showed.
std::uint16_t TfrmRadioSetup::ReadRadioConfig(std::uint16_t ch, TRadioConfig& rcfg,
                                              TChannelControls& c) {
    res = ShowStatus(GetRadioConfig(AppSettings.Rs485Addr, ch, &rcfg));
    if (res != dsOK)
        return res;
    const std::uint8_t* b = rcfg.Bytes;
    // Ch2 comes before Ch1 in the record: the widths are in bytes 0 and 1, the lowest address
    // bytes in 6 and 11.
    c.sedDataWidth2->SetValue(b[0]);
    c.sedDataWidth1->SetValue(b[1]);
    c.sedAddrCh2->SetValue(b[6]);
    c.sedAddrCh1->SetValue(b[11]);
    // For example, 0x23 in byte 12 means CRC on, 16-bit CRC on and an address length of 0x23 >> 2
    // = 8.
    c.cbxCRCEnable->SetChecked((b[12] & 1) != 0);
    c.cbxCRC_16->SetChecked(((b[12] >> kCrc16Shift) & 1) != 0);
    c.sedAddrLength->SetValue(b[12] >> kAddrLengthShift);
    // For example, 0x6C in byte 13 gives item 0 for the channels, 1 for the mode, 1 for the data
    // rate, 3 for the crystal (16 MHz) and 0 for the power.
    ShowItem(c.rgrChannels, (b[13] >> kChannelsShift) & 1);
    ShowItem(c.rgrCommMode, (b[13] >> kModeShift) & 1);
    ShowItem(c.rgrDataRate, (b[13] >> kRateShift) & 1);
    ShowItem(c.rgrXOFrequency, (b[13] >> kXoShift) & 7);
    ShowItem(c.rgrRFPower, (b[13] >> kPowerShift) & 3);
    // For example, 0x65 in byte 14 is direction item 1, "RX mode", with RF channel 0x65 >> 1 = 50.
    ShowItem(c.rgrRxTx, b[14] & 1);
    c.sedChNumber->SetValue(b[14] >> kChNumberShift);
    // Set here as well, because the change handler does not run when the number read equals the
    // one already shown.
    c.lblFrequency->SetCaption(FrequencyText(c.sedChNumber->Value()));
    return res;
}

// ---------------------------------------------------------------- handlers

// The form's defaults are no radio configuration: writing them over the
// reader's is asked first.
void TfrmRadioSetup::btnSendClick() {
    // After two good reads the write starts without a question.
    if (!readOk_ && !ConfirmWriteUnread())
        return;
    // A failure on channel 1 stops the sequence, so channel 2 keeps its configuration in the
    // reader.
    if (WriteRadioConfig1() == dsOK)
        WriteRadioConfig2();
}

std::uint16_t TfrmRadioSetup::WriteRadioConfig1() {
    return WriteRadioConfig(1, rcfg1, ch1_);
}

std::uint16_t TfrmRadioSetup::WriteRadioConfig2() {
    return WriteRadioConfig(2, rcfg2, ch2_);
}

// The upper address bytes are written as 0; the reader uses only the lowest.
std::uint16_t TfrmRadioSetup::WriteRadioConfig(std::uint16_t ch, TRadioConfig& rcfg,
                                               const TChannelControls& c) {
    // The record is cleared and rebuilt from the controls, so from here on it holds what is sent
    // and no longer what was read.
    rcfg = TRadioConfig{};
    std::uint8_t* b = rcfg.Bytes;
    b[0] = Field(c.sedDataWidth2->Value(), 0);
    b[1] = Field(c.sedDataWidth1->Value(), 0);
    b[6] = Field(c.sedAddrCh2->Value(), 0);
    b[11] = Field(c.sedAddrCh1->Value(), 0);
    // The reverse of the reading: both boxes checked and a length of 8 give 1 | 2 | 32 = 0x23.
    b[12] = Bit(c.cbxCRCEnable->Checked(), 0) | Bit(c.cbxCRC_16->Checked(), kCrc16Shift) |
            Field(c.sedAddrLength->Value(), kAddrLengthShift);
    // The item indexes are the field values themselves, so the order of the items in
    // CreateChannelGroup is part of the record's format. With items 0, 3, 1, 1 and 0 the byte is
    // 12 | 32 | 64 = 0x6C.
    b[13] = Field(c.rgrRFPower->ItemIndex(), kPowerShift) |
            Field(c.rgrXOFrequency->ItemIndex(), kXoShift) |
            Field(c.rgrDataRate->ItemIndex(), kRateShift) |
            Field(c.rgrCommMode->ItemIndex(), kModeShift) |
            Field(c.rgrChannels->ItemIndex(), kChannelsShift);
    // RX mode on RF channel 50 gives 1 | 100 = 0x65.
    b[14] = Field(c.rgrRxTx->ItemIndex(), 0) | Field(c.sedChNumber->Value(), kChNumberShift);
    b[15] = kMarker;
    // The reader is written while the arguments are evaluated; RecordWrite then gets the status,
    // and its result is shown and returned, which decides whether btnSendClick goes on.
    return ShowStatus(RecordWrite(fleet::EventKind::RadioChannelsSet,
                                  SetRadioConfig(AppSettings.Rs485Addr, ch, &rcfg),
                                  QStringLiteral("channel %1").arg(ch)));
}

// Runs for typed numbers and also when a read sets a different number, so the frequency follows
// the edit in both cases.
void TfrmRadioSetup::sedChNumber_1Change() {
    ch1_.lblFrequency->SetCaption(FrequencyText(ch1_.sedChNumber->Value()));
}

void TfrmRadioSetup::sedChNumber_2Change() {
    ch2_.lblFrequency->SetCaption(FrequencyText(ch2_.sedChNumber->Value()));
}
