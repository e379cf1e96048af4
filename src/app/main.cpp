#include "Main.h"
#include "LcUnitXE.h"
#include "Program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qtApp(argc, argv);
    platform::TApplication application;
    application.SetTitle(QStringLiteral("KLX45R reader setup utility"));
    CreateProgramWindows();
    frmMain->show();
    const int rc = QApplication::exec();
    DestroyProgramWindows();
    LcFinalize();
    return rc;
}
