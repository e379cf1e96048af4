/*
 * Runs a modal dialog that takes a new password and hands it out as a zero-padded byte buffer.
 * Showing it empties the field; OK checks the text and closes the dialog only if it passes. The
 * text stays in the edit field, so the caller has to call PasswordBytes after mrOk and before the
 * dialog is shown again.
 */
#include "WebPassword.h"

#include "LcUnitXE.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstring>

TfrmWebPassword* frmWebPassword = nullptr;

TfrmWebPassword::TfrmWebPassword(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmWebPassword"));
    SetCaption(QStringLiteral("WEB password setting"));
    SetFixedClientSize(430, 171);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    Label1 = new TLabel(QStringLiteral("Enter new WEB password (15 characters max)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtPassword = new TEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->SetMaxLength(kMaxLength);
    BitBtn1 = new TBitBtn(TBitBtn::bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // OK closes only once the password passed its check.
    BitBtn1->SetModalResult(mrNone);
    BitBtn1->OnClick = [this] { BitBtn1Click(); };
    BitBtn2 = new TBitBtn(TBitBtn::bkCancel, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    column->addWidget(Label1);
    column->addWidget(edtPassword);
    column->addStretch(1);
    column->addLayout(buttons);

    OnShow = [this] { FormShow(); };
}

void TfrmWebPassword::FormShow() {
    CenterOn(parentWidget());
    // The dialog object can be shown more than once, so text from the previous showing is dropped
    // here.
    edtPassword->clear();
    LcTranslateComponent(this);
    edtPassword->setFocus();
}

void TfrmWebPassword::BitBtn1Click() {
    // A refused text leaves the modal result unset: the dialog stays open with the text still in
    // the field.
    if (!FitsInBytes(edtPassword->Text())) {
        platform::Application()->MessageDlg(ResText(SPasswordCharacters), mtError, mbOK);
        edtPassword->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

std::uint16_t TfrmWebPassword::PasswordBytes(std::uint8_t* buffer) const {
    // The buffer must have room for 32 bytes. At most 15 are filled below, so the zeroing also
    // supplies the terminator: "abcd" gives four bytes, a zero, and a count of 5.
    std::memset(buffer, 0, 32);
    const QString text = edtPassword->Text().left(kMaxLength);
    for (qsizetype i = 0; i < text.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(text.at(i).unicode() & 0xFF);
    return static_cast<std::uint16_t>(text.size() + 1);
}
