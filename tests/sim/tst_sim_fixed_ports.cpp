// kv-sim on the default ports, where the shell's built-in bases point.

#include "sim_process.h"

#include <QTest>

using kvtest::SimProcess;

// Starts a simulator with fixedPorts set and checks that its ports and base URLs are the expected
// fixed ones and that both roles can log in.
class tst_SimFixedPorts : public QObject {
    Q_OBJECT

private slots:
    void builtInBasesReachBothBackends();
};

void tst_SimFixedPorts::builtInBasesReachBothBackends()
{
    SimProcess sim({.staff = {{"ops", "pw"}}, .customers = {{"alice", "pa"}}, .fixedPorts = true});
    // Ports 60001 and 60002 must be free on the machine, or this start fails.
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QCOMPARE(sim.adminPort(), quint16(60001));
    QCOMPARE(sim.userPort(), quint16(60002));
    QCOMPARE(sim.adminBase(), SimProcess::fixedAdminBase());
    QCOMPARE(sim.userBase(), SimProcess::fixedUserBase());
    QVERIFY(!sim.staffToken("ops", "pw").isEmpty());
    QVERIFY(!sim.customerToken("alice", "pa").isEmpty());
}

QTEST_GUILESS_MAIN(tst_SimFixedPorts)
#include "tst_sim_fixed_ports.moc"
