// Sending through the real aiosmtpd: what the server receives, TLS and
// AUTH, refusals, and addresses that must never reach the server.
#include "tests/maillib/MailTestSupport.h"

#include "tests/common/CSilentServer.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

const std::string kFrom = "quiben@example.jp";
const std::string kTo = "phone@example.jp";

struct CSendResult {
    bool nResult = false;
    std::string strError;
    int nReplyCode = 0;
    EMailRefusal refusal = EMailRefusal::None;
};

CSendResult Send(const std::string& server, const std::string& to, const std::string& from,
                 const std::string& subject, const std::string& body,
                 const std::vector<std::string>& attachments = {}) {
    CMailError error;
    CSendResult result;
    result.nResult = SendMail(server, {from, to, subject, body, attachments}, error);
    result.strError = error.strText;
    result.nReplyCode = error.nReplyCode;
    result.refusal = error.refusal;
    return result;
}

} // namespace

class SendMailTest : public MailServerTest {
protected:
    // The received mail decoded by our own decoder, as the phone would see it.
    CDecodedMail DecodeReceived(const CReceivedMail& mail) {
        std::string path = TempDir() + "/received-" + std::to_string(++m_nDecoded) + ".eml";
        std::ofstream(path, std::ios::binary) << mail.strContent;
        return DecodeMail(path, TempDir());
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::string path = TempDir() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    int m_nDecoded = 0;
};

TEST_F(SendMailTest, MailArrivesOverStartTlsAsUtf8WithEveryHeader) {
    std::string subject = "クイベンより転送 ✉";
    std::string body = "Title:会議① 🎉\r\nFrom:Zoë 山田 <taro@example.jp>\r\nDate:today\r\n"
                       "Body:本文 ﾊﾝｶｸ\r\n";
    CSendResult sent = Send(Servers().SmtpServer(), kTo, kFrom, subject, body);
    ASSERT_NE(sent.nResult, 0) << sent.strError;

    std::vector<CReceivedMail> mails = ReceivedMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].bTls);
    EXPECT_EQ(mails[0].strMailFrom, kFrom);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{kTo});
    const std::string& raw = mails[0].strContent;
    for (const char* header :
         {"\r\nMIME-Version: 1.0\r\n", "\r\nTo: phone@example.jp\r\n",
          "Content-Type: text/plain; charset=utf-8\r\n", "Date: ", "Subject: =?"})
        EXPECT_NE(raw.find(header), std::string::npos) << header;
    EXPECT_EQ(raw.find("\n\n"), std::string::npos) << "every line ends in CR LF";

    CDecodedMail mail = DecodeReceived(mails[0]);
    EXPECT_EQ(mail.strFrom, kFrom);
    EXPECT_EQ(mail.strSubject, subject);
    EXPECT_EQ(mail.strBody, body);
    EXPECT_NE(mail.strMessageId.find("@example.jp"), std::string::npos) << mail.strMessageId;
}

TEST_F(SendMailTest, AttachmentsTravelUnderTheirNames) {
    std::string pdfName = "報告書 ☕.pdf";
    std::string binary("\x00\x01\xff\r\n.\r\n\x7f", 9); // a line of one dot, bytes of every kind
    std::string first = WriteFile(pdfName, binary);
    std::string second = WriteFile("notes.txt", "plain notes");
    CSendResult sent =
        Send(Servers().SmtpServer(), kTo, kFrom, "files", "see files", {first, second});
    ASSERT_NE(sent.nResult, 0) << sent.strError;

    std::vector<CReceivedMail> mails = ReceivedMails();
    ASSERT_EQ(mails.size(), 1u);
    CDecodedMail mail = DecodeReceived(mails[0]);
    EXPECT_EQ(mail.strBody, "see files");
    ASSERT_EQ(mail.files.size(), 2u);
    EXPECT_EQ(mail.files[0].substr(mail.files[0].rfind('/') + 1), pdfName);
    EXPECT_EQ(ReadBytes(mail.files[0]), binary);
    EXPECT_EQ(ReadBytes(mail.files[1]), "plain notes");
}

TEST_F(SendMailTest, UnreadableAttachmentFailsBeforeAnythingIsSent) {
    // A long Japanese name also shows the error text cut on a character.
    std::string name = std::string(400, 'x') + "とても長い名前の添付ファイルです.pdf";
    CSendResult sent = Send(Servers().SmtpServer(), kTo, kFrom, "s", "b", {TempDir() + "/" + name});
    EXPECT_EQ(sent.nResult, 0);
    CheckedErrorText(sent.strError.c_str());
    EXPECT_TRUE(ReceivedMails().empty());
}

TEST_F(SendMailTest, SmtpAuthFromTheServerText) {
    Servers().AddSmtpUser("relay", "Relay-Pass-42");
    std::string port = std::to_string(Servers().SmtpPort());
    CSendResult sent =
        Send("smtp://relay:Relay-Pass-42@127.0.0.1:" + port, kTo, kFrom, "auth", "body");
    ASSERT_NE(sent.nResult, 0) << sent.strError;
    CSendResult implicit =
        Send("smtps://relay:Relay-Pass-42@localhost:" + std::to_string(Servers().SmtpsPort()), kTo,
             kFrom, "auth", "body");
    ASSERT_NE(implicit.nResult, 0) << implicit.strError;

    CSendResult wrong = Send("smtp://relay:Wrong-Pass-99@127.0.0.1:" + port, kTo, kFrom, "x", "x");
    EXPECT_EQ(wrong.nResult, 0);
    std::string text = CheckedErrorText(wrong.strError.c_str());
    EXPECT_EQ(text.find("Wrong-Pass-99"), std::string::npos) << text;

    std::vector<CReceivedMail> mails = ReceivedMails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].strAuthUser, "relay");
    EXPECT_EQ(mails[1].strAuthUser, "relay");
    EXPECT_EQ(mails[1].strPort, "smtps");
}

TEST_F(SendMailTest, RefusalsAtRcptAndDataAreFailuresWithTheServersWords) {
    CSendResult rcpt = Send(Servers().SmtpServer(), "refuse-rcpt@example.jp", kFrom, "s", "b");
    EXPECT_EQ(rcpt.nResult, 0);
    EXPECT_NE(CheckedErrorText(rcpt.strError.c_str()).find("550"), std::string::npos);
    EXPECT_EQ(rcpt.nReplyCode, 550);
    EXPECT_EQ(rcpt.refusal, EMailRefusal::Recipient);
    CSendResult busy = Send(Servers().SmtpServer(), "defer-rcpt@example.jp", kFrom, "s", "b");
    EXPECT_EQ(busy.nResult, 0);
    EXPECT_NE(CheckedErrorText(busy.strError.c_str()).find("450"), std::string::npos);
    EXPECT_EQ(busy.nReplyCode, 450);
    CSendResult data = Send(Servers().SmtpServer(), "refuse-data@example.jp", kFrom, "s", "b");
    EXPECT_EQ(data.nResult, 0);
    EXPECT_NE(CheckedErrorText(data.strError.c_str()).find("554"), std::string::npos);
    EXPECT_EQ(data.nReplyCode, 554);
    EXPECT_EQ(data.refusal, EMailRefusal::Message);
    CSendResult sender = Send(Servers().SmtpServer(), kTo, "refuse-sender@example.jp", "s", "b");
    EXPECT_EQ(sender.nResult, 0);
    CheckedErrorText(sender.strError.c_str());
    EXPECT_EQ(sender.refusal, EMailRefusal::None) << "a refused sender concerns every mail";
    EXPECT_TRUE(ReceivedMails().empty());
}

// Fault fix: libcurl hands the envelope addresses to the server as they
// stand, so a line end inside one would add SMTP commands of its own.
TEST_F(SendMailTest, AddressesThatCouldInjectCommandsNeverReachTheServer) {
    std::string server = "127.0.0.1:" + std::to_string(Servers().SmtpPlainPort());
    const std::string attempts[] = {
        "phone@example.jp>\r\nRCPT TO:<evil@example.jp",
        "phone@example.jp\nRCPT TO:<evil@example.jp>",
        "phone@example.jp\rDATA",
        "<phone@example.jp>",
        "phone @example.jp",
        "phone@example.jp\t",
        "phone@example.jp\x7f",
        "電話@example.jp",
        "",
    };
    for (const std::string& bad : attempts) {
        CSendResult asRecipient = Send(server, bad, kFrom, "s", "b");
        EXPECT_EQ(asRecipient.nResult, 0) << bad;
        CheckedErrorText(asRecipient.strError.c_str());
        CSendResult asSender = Send(server, kTo, bad, "s", "b");
        EXPECT_EQ(asSender.nResult, 0) << bad;
        CheckedErrorText(asSender.strError.c_str());
    }
    EXPECT_TRUE(ReceivedMails().empty());

    // The subject cannot add a header line either.
    ASSERT_NE(Send(server, kTo, kFrom, "hi\r\nBcc: evil@example.jp", "b").nResult, 0);
    std::vector<CReceivedMail> mails = ReceivedMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{kTo});
    EXPECT_EQ(mails[0].strContent.find("\nBcc:"), std::string::npos);
}

TEST_F(SendMailTest, PlainServerWithoutTlsAndCertificateChecks) {
    std::string plain = "smtp://127.0.0.1:" + std::to_string(Servers().SmtpPlainPort());
    ASSERT_NE(Send(plain, kTo, kFrom, "plain", "b").nResult, 0);
    std::vector<CReceivedMail> mails = ReceivedMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_FALSE(mails[0].bTls);

    // Without the CA file the self-signed certificate stops both kinds of TLS.
    SetMailCaFile("");
    CSendResult startTls = Send(Servers().SmtpServer(), kTo, kFrom, "s", "b");
    EXPECT_EQ(startTls.nResult, 0);
    CheckedErrorText(startTls.strError.c_str());
    CSendResult implicit =
        Send("smtps://127.0.0.1:" + std::to_string(Servers().SmtpsPort()), kTo, kFrom, "s", "b");
    EXPECT_EQ(implicit.nResult, 0);
    CheckedErrorText(implicit.strError.c_str());
    EXPECT_EQ(ReceivedMails().size(), 1u);
}

// Fault fix: a silent server ends in a time-out, and the next messages of
// the cycle do not wait for it again, so a dead server costs one time-out.
TEST_F(SendMailTest, DeadServersFailWithErrorText) {
    CSilentServer silent;
    std::string server = "127.0.0.1:" + std::to_string(silent.Port());
    CSendResult hung = Send(server, kTo, kFrom, "s", "b");
    EXPECT_EQ(hung.nResult, 0);
    CheckedErrorText(hung.strError.c_str());
    CSendResult again = Send(server, "other@example.jp", kFrom, "s2", "b2");
    EXPECT_EQ(again.nResult, 0);
    EXPECT_EQ(again.strError, hung.strError);
    EXPECT_EQ(silent.ConnectionCount(), 1);

    CSendResult refused =
        Send("127.0.0.1:" + std::to_string(UnusedLoopbackPort()), kTo, kFrom, "s", "b");
    EXPECT_EQ(refused.nResult, 0);
    CheckedErrorText(refused.strError.c_str());
    for (const char* bad : {"", "pop3://127.0.0.1", "smtp://:pw@host", "host:port"}) {
        CSendResult result = Send(bad, kTo, kFrom, "s", "b");
        EXPECT_EQ(result.nResult, 0) << bad;
        CheckedErrorText(result.strError.c_str());
    }
}
