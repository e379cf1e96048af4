/*
 * Checks the global AppSettings record as it stands before a load, so it holds only in a process
 * where no earlier test or start-up code has called LoadSettings or assigned to the record.
 */
#include "Settings.h"

#include <gtest/gtest.h>

TEST(SettingsBeforeLoad, EveryFieldIsZeroFalseOrEmpty) {
    EXPECT_EQ(AppSettings.Language, 0);
    EXPECT_FALSE(AppSettings.AutoSave);
    EXPECT_FALSE(AppSettings.DtCurrent);
    EXPECT_EQ(AppSettings.InterfaceType, 0);
    EXPECT_EQ(AppSettings.Rs485Addr, 0);
    for (const QString* text : {&AppSettings.HostIp, &AppSettings.ReaderIp, &AppSettings.NetMask,
                                &AppSettings.NetGate, &AppSettings.PriDnsIp, &AppSettings.SecDnsIp,
                                &AppSettings.TestTag, &AppSettings.EtalonTag})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_FALSE(AppSettings.AuditToFile);
    EXPECT_FALSE(AppSettings.AuditRewrite);
}
