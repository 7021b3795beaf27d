#include "app/program_options.h"

#include <gtest/gtest.h>

TEST(ProgramOptions, understandsEveryOptionInBothForms)
{
    const app::ParsedOptions parsed = app::parseProgramOptions(
        {"--cli", "--server", "https://s.example", "--local=http://127.0.0.1:9", "--data-dir", "/tmp/d",
         "--ca-file=ca.pem", "--token", "t=1", "--npsn", "", "--user=gur\xC3\xBA@x", "--log-file", "kirim.log"});
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    const app::ProgramOptions& o = parsed.options;
    EXPECT_TRUE(o.console);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.server, QStringLiteral("https://s.example"));
    EXPECT_EQ(o.local, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(o.dataDir, QStringLiteral("/tmp/d"));
    EXPECT_EQ(o.caFile, QStringLiteral("ca.pem"));
    EXPECT_EQ(o.token, QStringLiteral("t=1"));
    EXPECT_EQ(o.npsn, QString());                     // given, and empty
    EXPECT_EQ(o.user, QStringLiteral("gur\u00FA@x")); // UTF-8, as every argument
    EXPECT_EQ(o.logFile, QStringLiteral("kirim.log"));
}

TEST(ProgramOptions, withoutArguments_theWindowUsesItsDefaults)
{
    const app::ParsedOptions parsed = app::parseProgramOptions({});
    EXPECT_TRUE(parsed.error.isEmpty());
    EXPECT_FALSE(parsed.options.console);
    EXPECT_FALSE(parsed.options.token.has_value());
    EXPECT_TRUE(parsed.options.server.isEmpty());
}

TEST(ProgramOptions, mistakes_areExplainedInIndonesian)
{
    struct Case {
        QByteArrayList arguments;
        QString error;
    };
    const Case cases[] = {
        {{"--verbose"}, QStringLiteral("Opsi tidak dikenal: --verbose")},
        {{"--server"}, QStringLiteral("Opsi --server memerlukan nilai.")},
        {{"--cli=yes"}, QStringLiteral("Opsi tidak dikenal: --cli=yes")},
        {{"extra"}, QStringLiteral("Opsi tidak dikenal: extra")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::parseProgramOptions(c.arguments).error, c.error) << c.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(app::parseProgramOptions({"-h"}).options.help);
    EXPECT_TRUE(app::programHelp(QStringLiteral("https://x")).contains(QStringLiteral("--ca-file")));
}

TEST(ProgramOptions, valueThatIsNotUtf8Text_isRefusedNamingItsOption)
{
    // A lone lead byte, then a surrogate's encoding: decoded, each would become U+FFFD.
    for (const QByteArray& bytes : {QByteArray("t\xC3"), QByteArray("\xED\xA0\x80")}) {
        for (const char* name :
             {"--token", "--npsn", "--user", "--data-dir", "--log-file", "--server", "--local", "--ca-file"}) {
            const QString error = QStringLiteral("Argumen %1 bukan teks UTF-8 yang sah").arg(QLatin1StringView(name));
            EXPECT_EQ(app::parseProgramOptions({name, bytes}).error, error);
            EXPECT_EQ(app::parseProgramOptions({"--cli", name + ('=' + bytes)}).error, error);
        }
    }
}

TEST(ProgramOptions, addressWithUserNameOrPassword_isRefused)
{
    struct Case {
        QByteArrayList arguments;
        bool refused;
    };
    const Case cases[] = {
        {{"--server", "https://operator:rahasia@tervalis.example"}, true},
        {{"--local=http://operator@127.0.0.1:5774"}, true},
        {{"--server", "https://:rahasia@tervalis.example/api"}, true},
        {{"--local", "http://operator:rahasia@bukan host/"}, true}, // not valid, and still printed if taken
        {{"--server", "https://tervalis.example/a@b?c=d@e"}, false},
        {{"--server", "https://@tervalis.example"}, false}, // nothing in it to keep secret
    };
    for (const Case& c : cases) {
        const QString error = app::parseProgramOptions(c.arguments).error;
        EXPECT_EQ(error, c.refused ? QStringLiteral("Alamat server tidak boleh memuat nama pengguna atau kata sandi")
                                   : QString())
            << c.arguments.join(' ').toStdString();
    }
}

TEST(ProgramOptions, help_explainsSchedulingAndEveryExitStatus)
{
    const QString help = app::programHelp(QStringLiteral("https://x"));
    for (const char* expected : {"--log-file FILE", "0 14 * * * ", "schtasks /Create", "--cli --log-file"}) {
        EXPECT_TRUE(help.contains(QLatin1StringView(expected))) << expected;
    }
    for (int status = 0; status <= 5; ++status) {
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1  ").arg(status))) << status;
    }
}

TEST(ProgramOptions, retryAndTables_areReadOrRefused)
{
    struct Case {
        QByteArrayList arguments;
        int retry;
        QStringList tables;
        QString error;
    };
    const Case cases[] = {
        {{}, 0, {}, {}},
        {{"--retry", "5"}, 5, {}, {}},
        {{"--retry=0", "--tables", "getSiswa"}, 0, {QStringLiteral("getSiswa")}, {}},
        {{"--tables", " SISWA, getGuru,,kelas "},
         0,
         {QStringLiteral("SISWA"), QStringLiteral("getGuru"), QStringLiteral("kelas")},
         {}},
        {{"--retry", "-1"}, 0, {}, QStringLiteral("Nilai --retry harus bilangan bulat 0 atau lebih: -1")},
        {{"--retry", "lima"}, 0, {}, QStringLiteral("Nilai --retry harus bilangan bulat 0 atau lebih: lima")},
        {{"--tables", " , "}, 0, {}, QStringLiteral("Opsi --tables memerlukan nama tabel.")},
        {{"--tables"}, 0, {}, QStringLiteral("Opsi --tables memerlukan nilai.")},
    };
    for (const Case& c : cases) {
        const app::ParsedOptions parsed = app::parseProgramOptions(c.arguments);
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(' ').toStdString();
        if (c.error.isEmpty()) {
            EXPECT_EQ(parsed.options.retry, c.retry) << c.arguments.join(' ').toStdString();
            EXPECT_EQ(parsed.options.tables, c.tables) << c.arguments.join(' ').toStdString();
        }
    }
    const QString help = app::programHelp(QStringLiteral("https://x"));
    for (const char* expected : {"--retry N", "--tables A,B", "--log-file /var/log/mth/kirim.log --retry 5",
                                 "--log-file C:\\MTH\\kirim.log --retry 5"}) {
        EXPECT_TRUE(help.contains(QLatin1StringView(expected))) << expected;
    }
}

TEST(ProgramOptions, history_takesAWholeNumberAfterItOnlyAsItsCount)
{
    struct Case {
        QByteArrayList arguments;
        std::size_t count;
        QString error;
    };
    const QString wrongCount = QStringLiteral("Jumlah pada --history harus bilangan bulat lebih dari 0: ");
    const Case cases[] = {
        {{"--history"}, 10, {}},
        {{"--history", "3", "--data-dir", "d"}, 3, {}},
        {{"--history=25"}, 25, {}},
        {{"--history", "--cli"}, 10, {}},
        {{"--history", "0"}, 10, wrongCount + QStringLiteral("0")},
        {{"--history=x"}, 10, wrongCount + QStringLiteral("x")},
        {{"--history", "-2"}, 10, QStringLiteral("Opsi tidak dikenal: -2")},
    };
    for (const Case& c : cases) {
        const app::ParsedOptions parsed = app::parseProgramOptions(c.arguments);
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(parsed.options.history) << c.arguments.join(' ').toStdString();
        if (c.error.isEmpty()) {
            EXPECT_EQ(parsed.options.historyCount, c.count) << c.arguments.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(app::programHelp(QStringLiteral("https://x")).contains(QStringLiteral("--history [N]")));
}
