// Prints the report's default paper for the locale the environment sets, so a
// test can start it under LC_ALL values of its choosing.
#include "CommissioningReport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::puts(qPrintable(report::DefaultPageSize().key()));
    return 0;
}
