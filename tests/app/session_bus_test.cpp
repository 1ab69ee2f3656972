#include "app/session_bus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SessionBus, OnlyASessionWithoutAnyBusGoesWithout) {
    QTemporaryDir withSocket, without;
    ASSERT_TRUE(withSocket.isValid() && without.isValid());
    QFile socket(withSocket.filePath("bus"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly)); // stands for the bus socket
    socket.close();
    const struct {
        QString address, runtimeDir, expected;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", without.path(), ""}, // a bus named: used as it is
        {"", withSocket.path(), ""},                          // libdbus finds the socket itself
        {"", without.path(), "disabled:"},                    // would start a private bus
        {"", "", "disabled:"},                                // no runtime folder either
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionBusAddressOverride(c.address, c.runtimeDir), c.expected)
            << c.address.toStdString() << " / " << c.runtimeDir.toStdString();
}
