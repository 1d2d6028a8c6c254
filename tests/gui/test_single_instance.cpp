// One copy at a time: the lock itself, where it lives, links planted in its place, and a
// real second process of the window program while a first one runs.
#include "gui_test_base.h"

#include "core/platform/single_instance.h"
#include "core/support/product.h"
#include "gui/shell/info_form.h"
#include "gui/shell/main_form.h"
#include "gui/shell/program_entry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorvex;
using namespace sorvex::test;

namespace {

std::string LockFile(const std::string& dir) {
    return dir + "sorvex-" + InstanceGuid + ".lock";
}

// True when process pid holds an flock on the file (read from /proc/locks, so looking
// does not disturb the lock).
bool HoldsLock(qint64 pid, const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QString inode = QString::number(static_cast<qulonglong>(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <maj>:<min>:<inode> 0 EOF"
        if (f.size() < 6 || f[1] != QStringLiteral("FLOCK")) continue;
        if (f[4] == QString::number(pid) && f[5].section(':', 2) == inode) return true;
    }
    return false;
}

QProcessEnvironment ProgramEnv(const std::string& programDir, const std::string& lockDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVEX_DIR"), QString::fromStdString(programDir));
    env.insert(QStringLiteral("SORVEX_LOCK_DIR"), QString::fromStdString(lockDir));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void lockIsExclusiveAndReleased();
    void unusableLockDirRunsAsFirstCopy();
    void plantedLinkIsNeverFollowed();
    void defaultLockDirIsPrivateToTheAccount();
    void secondProcessShowsOnlyInfoForm();
};

void TestSingleInstance::lockIsExclusiveAndReleased() {
    TempDir dir;
    {
        SingleInstance first(InstanceGuid, dir.path());
        QVERIFY(first.Owned());
        QVERIFY(!first.AnotherRunning());
        SingleInstance second(InstanceGuid, dir.path());
        QVERIFY(second.AnotherRunning());
        QVERIFY(!second.Owned());
        // Another GUID is another program.
        SingleInstance other("{00000000-0000-0000-0000-000000000000}", dir.path());
        QVERIFY(other.Owned());
    }
    SingleInstance later(InstanceGuid, dir.path());
    QVERIFY(later.Owned());
}

void TestSingleInstance::unusableLockDirRunsAsFirstCopy() {
    TempDir dir;
    SingleInstance guard(InstanceGuid, dir.path() + "missing/dir");
    QVERIFY(!guard.AnotherRunning());
    QVERIFY(!guard.Owned());
}

// Another account could plant a link where the lock file goes: the file it points at keeps
// its content and mode, nothing is created through a dangling one, and the program runs on
// as the first copy without a lock.
void TestSingleInstance::plantedLinkIsNeverFollowed() {
    TempDir lockDir;
    TempDir victimDir;
    victimDir.WriteFile("notes.txt", "my own notes");
    const std::string victim = victimDir.file("notes.txt");
    QCOMPARE(::chmod(victim.c_str(), 0640), 0);
    const std::string missing = victimDir.file("created-through-link");
    for (const std::string& target : {victim, missing}) {
        const std::string lock = LockFile(lockDir.path());
        ::unlink(lock.c_str());
        QCOMPARE(::symlink(target.c_str(), lock.c_str()), 0);
        {
            SingleInstance guard(InstanceGuid, lockDir.path());
            QVERIFY(!guard.Owned());
            QVERIFY(!guard.AnotherRunning());
            QVERIFY(!HoldsLock(QCoreApplication::applicationPid(), victim));
        }
        struct stat st {};
        QCOMPARE(::lstat(lock.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode)); // the link itself is left as it was
    }
    struct stat st {};
    QCOMPARE(::stat(victim.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(victimDir.ReadFile("notes.txt"), std::string("my own notes"));
    QVERIFY(!QFile::exists(QString::fromStdString(missing)));

    // A lock file made here is this account's alone.
    TempDir fresh;
    SingleInstance first(InstanceGuid, fresh.path());
    QVERIFY(first.Owned());
    QCOMPARE(::stat(LockFile(fresh.path()).c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

// Without SORVEX_LOCK_DIR the lock goes to the account's runtime directory, and to a
// private directory of the account's own in /tmp when that one is missing or shared.
void TestSingleInstance::defaultLockDirIsPrivateToTheAccount() {
    const QByteArray savedLockDir = qgetenv("SORVEX_LOCK_DIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("SORVEX_LOCK_DIR");
    // A GUID of this run only, so a real copy of the program is not disturbed.
    const std::string guid =
        "{5F0C7A10-0000-4000-8000-" + std::to_string(QCoreApplication::applicationPid()) + "}";
    TempDir runtime;
    QCOMPARE(::chmod(runtime.path().c_str(), 0700), 0);
    TempDir shared;
    QCOMPARE(::chmod(shared.path().c_str(), 01777), 0);
    const std::string own = "/tmp/sorvex-" + std::to_string(::geteuid()) + "/";
    struct Case {
        QByteArray runtimeDir; // empty: unset
        std::string expectedDir;
    } cases[] = {
        {QByteArray::fromStdString(runtime.path()), runtime.path()},
        {QByteArray::fromStdString(shared.path()), own},
        {QByteArray(), own},
    };
    for (const auto& c : cases) {
        if (c.runtimeDir.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", c.runtimeDir);
        }
        const std::string lock = c.expectedDir + "sorvex-" + guid + ".lock";
        {
            SingleInstance first(guid);
            QVERIFY(first.Owned());
            QVERIFY2(HoldsLock(QCoreApplication::applicationPid(), lock), lock.c_str());
            SingleInstance second(guid);
            QVERIFY(second.AnotherRunning());
        }
        ::unlink(lock.c_str());
    }
    struct stat st {};
    QCOMPARE(::stat(own.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
    QCOMPARE(st.st_uid, ::geteuid());
    qputenv("SORVEX_LOCK_DIR", savedLockDir);
    if (savedRuntime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
}

void TestSingleInstance::secondProcessShowsOnlyInfoForm() {
    TempDir lockDir;
    TempDir firstDir;
    TempDir secondDir;
    QProcess first;
    first.setProcessEnvironment(ProgramEnv(firstDir.path(), lockDir.path()));
    first.start(QStringLiteral(SORVEX_APP_PATH), {});
    QVERIFY(first.waitForStarted());
    const std::string lock = LockFile(lockDir.path());
    QVERIFY(WaitFor([&] { return HoldsLock(first.processId(), lock); }, 60000));

    // The real program started again: it stays up with its notice and touches nothing.
    QProcess second;
    second.setProcessEnvironment(ProgramEnv(secondDir.path(), lockDir.path()));
    second.start(QStringLiteral(SORVEX_APP_PATH), {});
    QVERIFY(second.waitForStarted());
    // The copy says so once its notice is up: by then a first copy would have made its files.
    QByteArray said;
    QVERIFY(WaitFor(
        [&] {
            said += second.readAllStandardError();
            return said.contains(QByteArray::fromStdString(SecondCopyMessage()));
        },
        60000));
    QCOMPARE(second.state(), QProcess::Running);
    QVERIFY(QDir(QString::fromStdString(secondDir.path()))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                .isEmpty());
    second.kill();
    second.waitForFinished();

    // The same entry in this process: only InfoForm appears, and 确定 ends the program.
    qputenv("SORVEX_DIR", QByteArray::fromStdString(secondDir.path()));
    SingleInstance guard(InstanceGuid, lockDir.path());
    QVERIFY(guard.AnotherRunning());
    QStringList shown;
    QString message;
    QTimer::singleShot(300, [&] {
        TInfoForm* info = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            shown << w->metaObject()->className();
            if (auto* form = qobject_cast<TInfoForm*>(w)) info = form;
        }
        if (info == nullptr) {
            QApplication::quit();
            return;
        }
        QCOMPARE(info->windowTitle(), QString::fromUtf8(ProductTitle.data()));
        QCOMPARE(info->size(), QSize(461, 131));
        message = info->MessageLabel()->text();
        info->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    QCOMPARE(RunProgram(*qApp, {}, guard), 0);
    qunsetenv("SORVEX_DIR");
    QCOMPARE(shown, QStringList({"sorvex::TInfoForm"}));
    QCOMPARE(message, QString::fromStdString(SecondCopyMessage()));
    QVERIFY(QDir(QString::fromStdString(secondDir.path()))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                .isEmpty());

    // The first copy is untouched: still running, still holding its lock.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(HoldsLock(first.processId(), lock));
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

SORVEX_GUI_TEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
