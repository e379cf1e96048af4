// The same cases on both engines: a fresh SQLite file, or a fresh database on
// the test process's own PostgreSQL server.
#pragma once

#include "Inventory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fleet_tests {

enum class Engine { SQLite, PostgreSQL };

// A complete configuration of the reader with this serial; tagMemory (tenths
// of a second) tells versions apart.
reader::ReaderConfig Config(const fleet::Serial& serial, std::uint32_t tagMemory = 35,
                            std::uint16_t address = 5);

// An event that succeeded, with nothing more to tell.
fleet::Event MakeEvent(std::optional<fleet::Serial> serial, const char* connection,
                       fleet::EventKind kind);

class FleetTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;

    // Opens the test's inventory on the calling thread.
    std::unique_ptr<fleet::Inventory> Open();
    // Runs writer(0) and writer(1) at once, each on a Qt thread of its own
    // (so that Qt's data of each thread goes with it), until both end.
    static void AtOnce(const std::function<void(int)>& writer);
    // Runs SQL on a connection of the test's own, outside the inventory.
    void RawSql(const QString& sql);
    // The first value a query gives on such a connection, -1 when it fails.
    int Count(const QString& sql);

    QTemporaryDir dir;
    fleet::Location location;
};

std::string EngineName(const testing::TestParamInfo<Engine>& info);

#define KLX_FLEET_ENGINES(suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, suite,                                                                            \
        testing::Values(fleet_tests::Engine::SQLite, fleet_tests::Engine::PostgreSQL),             \
        fleet_tests::EngineName)

} // namespace fleet_tests
