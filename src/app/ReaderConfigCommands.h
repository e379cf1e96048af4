// The main window's two File commands for reader configurations: save the
// connected reader's configuration to a file, and apply a file to it after
// a preview the user confirms.
#pragma once

#include "ReaderConfigDevice.h"

#include <QString>

class QWidget;

// Asks for a file to save to, in the folder last used; an existing file is
// replaced only when the user agrees. `filter`: "Description|*.ext" pairs.
bool ChooseSaveFile(QWidget* owner, const QString& filter, const QString& defaultExt,
                    QString& fileName);

// Reads the reader, asks for a file name and saves what was read.
void SaveReaderConfiguration(QWidget* owner, const reader::Connection& connection);

// Asks for a file, reads the reader, shows the differences and, once the
// user confirms, writes them and reports the verification. True when
// anything was written, so the caller can refresh what it shows; `failed`
// then holds the status of a write that failed, else 0.
bool ApplyReaderConfiguration(QWidget* owner, const reader::Connection& connection,
                              std::uint16_t* failed);

// What an apply did, for people, after its one classification (OutcomeOf):
// written, not written and why, not verified, and the values that read back
// different.
QString ApplyResultText(const reader::ApplyResult& result);
