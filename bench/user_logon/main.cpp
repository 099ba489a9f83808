// The user model's logons on 50 users beside one bare PBKDF2 derivation
// (QPasswordDigestor, SHA-256, the same iterations), taking turns so that
// both see the same load: a logon by name and a logoff, and a logon of the
// 50th user by its password alone and a logoff. Before the turns, the first
// logon hashes the 50 clear passwords of a PC-tool file, beside 50 bare
// derivations. Goals: a logon under 100 ms and at most 1.3 times the bare
// derivation; the hashing at most 1.2 times 50 bare derivations.
//
//   bench_user_logon [turns]
#include "HMIMetaInfo.h"
#include "LoadAverage.h"
#include "PasswordDigest.h"
#include "ShortVersionInfo.h"
#include "UserModel.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Users = 50;

double bareMs(const QByteArray &salt)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArrayLiteral("pw50x"),
                                                              salt, PasswordDigest::kIterations, PasswordDigest::kKeyBytes);
    Q_UNUSED(key);
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    HMIMetaInfo::setProjectPath(dir.path());
    HMIMetaInfo::setProjectVersion(VERSION_1_2_0_1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(dir.path() + "/runtime.db");
        db.open();
        QSqlQuery query(db);
        query.exec("CREATE TABLE authorizations (id INTEGER, number INTEGER)");
        query.exec("CREATE TABLE groups (id INTEGER, authorizationsvalue INTEGER, displayname TEXT)");
        query.exec("CREATE TABLE Users (id INTEGER PRIMARY KEY, name TEXT, password TEXT, groupnumber INTEGER, "
                   "logofftime INTEGER, Comment TEXT, UserGrade INTEGER, PasswdChangeable INTEGER)");
        query.exec("INSERT INTO groups VALUES (1, 3, '')");
        for (int id = 1; id <= Users; ++id)
            query.exec(QStringLiteral("INSERT INTO Users VALUES (%1, 'user%1', 'pw%1x', 1, 0, '', 0, 1)").arg(id));
    }
    UserModel *users = UserModel::instance();
    const QByteArray salt = PasswordDigest::newSalt();

    QElapsedTimer timer;
    timer.start();
    users->logonUser("user1", "pw1x"); // the first logon hashes every clear password
    const double migrationMs = timer.nsecsElapsed() / 1e6;
    users->logoffCurrentUser();
    double bareTotal = 0;
    for (int i = 0; i < Users; ++i)
        bareTotal += bareMs(salt);
    std::printf("first logon hashing %d clear passwords: %.1f ms, %d bare derivations %.1f ms, ratio %.2f (goal <= 1.2), "
                "load %.1f\n",
                Users, migrationMs, Users, bareTotal, migrationMs / bareTotal, loadAverageNow());
    const bool migrationMet = migrationMs / bareTotal <= 1.2;

    std::vector<double> byName, byPassword, bare;
    for (int turn = 0; turn < turns; ++turn) {
        timer.restart();
        users->logonUser("user7", "pw7x");
        users->logoffCurrentUser();
        byName.push_back(timer.nsecsElapsed() / 1e6);
        bare.push_back(bareMs(salt));
        timer.restart();
        users->logonUser(QString(), "pw50x");
        users->logoffCurrentUser();
        byPassword.push_back(timer.nsecsElapsed() / 1e6);
        bare.push_back(bareMs(salt));
        std::printf("turn %d: by name %.1f ms, by password alone %.1f ms, bare %.1f / %.1f ms, load %.1f\n", turn + 1,
                    byName.back(), byPassword.back(), bare[bare.size() - 2], bare.back(), loadAverageNow());
    }
    const double bareMedian = median(bare);
    std::printf("median: logon by name + logoff %.1f ms (ratio %.2f), password alone %.1f ms (ratio %.2f), "
                "bare derivation %.1f ms (goals < 100 ms, ratio <= 1.3)\n",
                median(byName), median(byName) / bareMedian, median(byPassword), median(byPassword) / bareMedian,
                bareMedian);
    const bool logonMet = median(byName) < 100 && median(byPassword) < 100 && median(byName) / bareMedian <= 1.3
                          && median(byPassword) / bareMedian <= 1.3;
    std::printf("goal: %s\n", migrationMet && logonMet ? "met" : "missed");
    printLoadAverage();
    UserModel::releaseInstance();
    return 0;
}
