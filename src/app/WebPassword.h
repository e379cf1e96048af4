// Asks for a new password of the reader's web interface.
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <cstdint>

class TfrmWebPassword : public TForm {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 15;

    explicit TfrmWebPassword(QWidget* parent = nullptr);

    // Fills the 32-byte buffer with the password's bytes and a terminating
    // zero; answers the count to send, the zero included.
    std::uint16_t PasswordBytes(std::uint8_t* buffer) const;

    TEdit* edtPassword;

private:
    void FormShow();
    void BitBtn1Click();

    TLabel* Label1;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
};

extern TfrmWebPassword* frmWebPassword;
