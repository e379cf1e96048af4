/*
 * Builds the set of windows, runs the Qt event loop and takes everything down again. RunProgram
 * puts both application objects in place before a window is made, and destroys the windows while
 * those objects still exist. The windows are reached through one global pointer per form, usable
 * only between CreateProgramWindows and DestroyProgramWindows.
 */
#include "Program.h"

#include "About.h"
#include "Audit.h"
#include "FindReaders.h"
#include "LcUnitXE.h"
#include "LookTags.h"
#include "Main.h"
#include "NetConfig.h"
#include "RadioSetup.h"
#include "RadioTest.h"
#include "Sensors.h"
#include "SetRelays.h"
#include "SincClock.h"
#include "TerminationSignals.h"
#include "WebPassword.h"

#include <QApplication>
#include <QTimer>

void CreateProgramWindows() {
    // The main window first: its creation loads the settings and starts the
    // connection, touching no other window. The others belong to it.
    frmMain = new TfrmMain;
    frmNetConfig = new TfrmNetConfig(frmMain);
    frmSensors = new TfrmSensors(frmMain);
    frmSincClock = new TfrmSincClock(frmMain);
    frmFindReaders = new TfrmFindReaders(frmMain);
    frmRadioTest = new TfrmRadioTest(frmMain);
    frmWebPassword = new TfrmWebPassword(frmMain);
    frmRelays = new TfrmRelays(frmMain);
    frmRadioSetup = new TfrmRadioSetup(frmMain);
    frmAbout = new TfrmAbout(frmMain);
    frmLookTags = new TfrmLookTags(frmMain);
    frmAudit = new TfrmAudit(frmMain);
}

// The other windows were made with frmMain as their owner and go with it, so deleting one here as
// well would free it twice. Their pointers are only cleared.
void DestroyProgramWindows() {
    delete frmMain;
    frmMain = nullptr;
    frmNetConfig = nullptr;
    frmSensors = nullptr;
    frmSincClock = nullptr;
    frmFindReaders = nullptr;
    frmRadioTest = nullptr;
    frmWebPassword = nullptr;
    frmRelays = nullptr;
    frmRadioSetup = nullptr;
    frmAbout = nullptr;
    frmLookTags = nullptr;
    frmAudit = nullptr;
}

int RunProgram(int& argc, char** argv, bool quitWhenStarted) {
    QApplication qtApp(argc, argv);
    platform::TApplication application;
    application.SetTitle(QStringLiteral("KLX45R reader setup utility"));
    platform::CatchTerminationSignals();
    CreateProgramWindows();
    platform::CloseOnTerminationSignals(frmMain);
    frmMain->show();
    // Ends the loop without closing the windows: closing is no part of the start.
    if (quitWhenStarted)
        QTimer::singleShot(0, &qtApp, [] { QCoreApplication::exit(0); });
    // The zero timer set above fires only once this loop runs; calling exit before exec would have
    // no effect.
    const int rc = QApplication::exec();
    DestroyProgramWindows();
    LcFinalize();
    return rc;
}
