// A test with a temporary folder and one file in it to write and read back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempFileTest : public testing::Test {
protected:
    explicit TempFileTest(const char* fileName) : fileName_(QString::fromLatin1(fileName)) {}

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path() const { return Path(fileName_); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Put(const QByteArray& bytes) const {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Get() const {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir_;

private:
    QString fileName_;
};
