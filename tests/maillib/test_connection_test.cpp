// The connection test against the real servers, beyond what the account
// page's test shows (right and wrong POP3 password, dead POP3 port): a
// silent server, the SMTP session up to RCPT, SMTP AUTH, unusable settings.
#include "tests/maillib/MailTestSupport.h"

#include "engine/maillib/CConnectionTest.h"
#include "tests/common/CSilentServer.h"

#include <gtest/gtest.h>

namespace {

using Outcome = EConnectionOutcome;

class ConnectionTest : public MailServerTest {
protected:
    static std::string Own() { return "me@example.com"; }
};

TEST_F(ConnectionTest, DeadPortCannotConnectAndSilentServerDoesNotAnswer) {
    const std::string dead = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    EXPECT_EQ(CConnectionTest::TestPop3(dead, "u", "p").eOutcome, Outcome::CannotConnect);
    EXPECT_EQ(CConnectionTest::TestSmtp(dead, Own(), "").eOutcome, Outcome::CannotConnect);
    CSilentServer silent;
    const std::string quiet = "127.0.0.1:" + std::to_string(silent.Port());
    EXPECT_EQ(CConnectionTest::TestPop3(quiet, "u", "p").eOutcome, Outcome::NoAnswer);
}

TEST_F(ConnectionTest, ImapLoginCountsTheFolderWithoutOpeningIt) {
    const std::string user = NewUser();
    for (int n = 0; n < 2; ++n)
        Servers().AddMessage(user, SimpleMessage("count"));
    CConnectionCheck check =
        CConnectionTest::TestPop3(Servers().ImapServer(), user, PasswordOf(user));
    EXPECT_EQ(check.eOutcome, Outcome::Ok) << check.strDescription;
    EXPECT_EQ(check.nMessages, 2);
    check = CConnectionTest::TestPop3(Servers().ImapsServer("/Nope"), user, PasswordOf(user));
    EXPECT_EQ(check.eOutcome, Outcome::Failed);
    EXPECT_EQ(check.strDescription, "メールボックスが見つかりません: Nope");
    check = CConnectionTest::TestPop3(Servers().ImapsServer(), user, "wrong");
    EXPECT_EQ(check.eOutcome, Outcome::LoginRefused) << check.strDescription;
}

TEST_F(ConnectionTest, SmtpStopsAtTheRecipientAndSendsNothing) {
    CConnectionCheck check =
        CConnectionTest::TestSmtp(Servers().SmtpServer(), Own(), " phone@example.net ");
    EXPECT_EQ(check.eOutcome, Outcome::Ok) << check.strDescription;
    EXPECT_EQ(check.strRecipient, "phone@example.net");
    EXPECT_EQ(check.strReply.rfind("250", 0), 0u) << check.strReply;

    Servers().SetSmtpFault("rcpt 550");
    check = CConnectionTest::TestSmtp(Servers().SmtpServer(), Own(), "gone@example.net");
    Servers().SetSmtpFault("");
    EXPECT_EQ(check.eOutcome, Outcome::RecipientRefused);
    EXPECT_EQ(check.strReply.rfind("550", 0), 0u) << check.strReply;
    EXPECT_NE(check.strDescription.find("550"), std::string::npos);
    EXPECT_TRUE(ReceivedMails().empty());
}

TEST_F(ConnectionTest, SmtpLoginIsTriedWithTheServerTextsAccount) {
    Servers().AddSmtpUser("sender", "smtp-Secret-1");
    const std::string port = std::to_string(Servers().SmtpPort());
    CConnectionCheck good = CConnectionTest::TestSmtp(
        "smtp://sender:smtp-Secret-1@127.0.0.1:" + port, Own(), "phone@example.net");
    EXPECT_EQ(good.eOutcome, Outcome::Ok) << good.strDescription;
    CConnectionCheck bad = CConnectionTest::TestSmtp(
        "smtp://sender:smtp-Wrong-22@127.0.0.1:" + port, Own(), "phone@example.net");
    EXPECT_EQ(bad.eOutcome, Outcome::LoginRefused) << bad.strDescription;
    EXPECT_EQ(bad.strDescription.find("smtp-Wrong-22"), std::string::npos);
    EXPECT_TRUE(ReceivedMails().empty());
}

TEST_F(ConnectionTest, UnusableSettingsAreNamedWithoutTouchingTheNetwork) {
    EXPECT_EQ(CConnectionTest::TestPop3("", "u", "p").eOutcome, Outcome::Missing);
    EXPECT_EQ(CConnectionTest::TestPop3("pop.example.jp:99999", "u", "p").eOutcome,
              Outcome::BadSetting);
    EXPECT_EQ(CConnectionTest::TestPop3(Servers().Pop3Server(), "", "p").eOutcome,
              Outcome::Missing);
    EXPECT_EQ(CConnectionTest::TestSmtp(Servers().SmtpServer(), "not an address", "").eOutcome,
              Outcome::BadSetting);
    EXPECT_EQ(CConnectionTest::TestSmtp(Servers().SmtpServer(), Own(), "a@b\r\nDATA").eOutcome,
              Outcome::BadSetting);
}

} // namespace
