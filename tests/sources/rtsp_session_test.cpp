#include "sources/rtsp_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/hex_bytes.h"

namespace {

const std::string kSdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=1\r\n";

std::string Ok(int cseq, const std::string& headers = "", const std::string& body = "") {
  return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) + "\r\n" + headers +
         (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" + body;
}

std::string Bytes(const char* hex) {
  const std::vector<uint8_t> bytes = HexBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}

void Receive(RtspSession& session, const std::string& bytes) {
  std::memcpy(session.ReceiveSpace(bytes.size()), bytes.data(), bytes.size());
  session.Commit(bytes.size());
  session.Process();
}

TEST(RtspSession, AuthenticatesSetsUpPlaysAndReadsTheVideoChannel) {
  RtspSession session("rtsp://Mufasa:Circle%20Of%20Life@cam/live", {"Vorrandale", "0a4f113b"});
  const std::string challenge =
      "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\n"
      "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n\r\n";
  // What each request begins with and holds, and the camera's answer.
  const struct {
    std::vector<std::string> requestHas;
    std::string answer;
  } script[] = {
      {{"OPTIONS rtsp://cam/live RTSP/1.0\r\nCSeq: 1\r\n", "User-Agent: Vorrandale\r\n"},
       Ok(1, "Public: OPTIONS, DESCRIBE, SETUP, PLAY, GET_PARAMETER\r\n")},
      {{"DESCRIBE rtsp://cam/live RTSP/1.0\r\nCSeq: 2\r\n", "Accept: application/sdp\r\n"}, challenge},
      {{"DESCRIBE rtsp://cam/live RTSP/1.0\r\nCSeq: 3\r\n", "Authorization: Digest username=\"Mufasa\""},
       Ok(3, "Content-Base: rtsp://cam/base/\r\n", kSdp)},
      {{"SETUP rtsp://cam/base/trackID=1 RTSP/1.0\r\nCSeq: 4\r\n", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n",
        "nc=00000002"},
       Ok(4, "Session: abc;timeout=20\r\nTransport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n")},
      // The answer to PLAY comes with the first packets behind it, in one read: RTP
      // on channel 0 (not the camera's choice), a sender report, RTP on channel 2.
      {{"PLAY rtsp://cam/base/ RTSP/1.0\r\nCSeq: 5\r\n", "Session: abc\r\n"},
       Ok(5) + Bytes("2400000e 80e00007 00015f90 00000009 65aa  2403001c 80c80006 00000009 e93c7f00 00000000 00015f90 "
                     "00000000 00000000  2402000e 80e00007 00015f90 00000009 65aa")},
  };
  for (const auto& step : script) {
    const std::optional<std::string> request = session.TakeRequest(1000);
    ASSERT_TRUE(request) << step.requestHas[0];
    EXPECT_EQ(request->rfind(step.requestHas[0], 0), 0u) << *request;
    for (const std::string& part : step.requestHas) EXPECT_NE(request->find(part), std::string::npos) << *request;
    EXPECT_EQ(session.CurrentState(), RtspSession::State::kConnecting);
    Receive(session, step.answer);
  }
  EXPECT_EQ(session.CurrentState(), RtspSession::State::kPlaying);
  AccessUnit unit;
  ASSERT_TRUE(session.TakeAccessUnit(unit));
  EXPECT_EQ(unit.bytes, HexBytes("00000001 65aa"));
  EXPECT_FALSE(session.TakeAccessUnit(unit));
  EXPECT_EQ(session.CaptureTime(90000 + 9000), std::optional<int64_t>(1704067200100000));

  // Keep-alives every half of the session's timeout, by the method the camera offers.
  EXPECT_EQ(session.KeepAliveDueMs(), 11000);
  session.Tick(10999);
  EXPECT_FALSE(session.TakeRequest(10999));
  session.Tick(11000);
  EXPECT_EQ(session.TakeRequest(11000)->rfind("GET_PARAMETER rtsp://cam/base/ RTSP/1.0\r\nCSeq: 6\r\n", 0), 0u);
  session.Stop();
  EXPECT_EQ(session.TakeRequest(11001)->rfind("TEARDOWN rtsp://cam/base/ RTSP/1.0\r\nCSeq: 7\r\n", 0), 0u);
}

TEST(RtspSession, FailuresBeforePlaying) {
  const std::string unauthorized = "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Basic realm=x\r\n\r\n";
  const struct {
    const char* url;
    std::vector<std::string> answers;  // from DESCRIBE on
    RtspSession::Failure failure;
  } cases[] = {
      {"rtsp://cam:99999/", {}, RtspSession::Failure::kInvalidUrl},
      {"rtsp://cam/", {unauthorized}, RtspSession::Failure::kAuthenticationRefused},
      {"rtsp://u:p@cam/",
       {unauthorized, "RTSP/1.0 401 No\r\nCSeq: 3\r\n\r\n"},
       RtspSession::Failure::kAuthenticationRefused},
      {"rtsp://cam/", {"RTSP/1.0 403 Forbidden\r\nCSeq: 2\r\n\r\n"}, RtspSession::Failure::kAuthenticationRefused},
      {"rtsp://cam/", {"RTSP/1.0 404 Not Found\r\nCSeq: 2\r\n\r\n"}, RtspSession::Failure::kStreamNotFound},
      {"rtsp://cam/", {"RTSP/1.0 500 Error\r\nCSeq: 2\r\n\r\n"}, RtspSession::Failure::kNotRtsp},
      {"rtsp://cam/", {"RTSP/1.0 200 OK\r\nContent-Length: many\r\n\r\n"}, RtspSession::Failure::kNotRtsp},
      {"rtsp://cam/", {Ok(2, "", "v=0\r\nm=audio 0 RTP/AVP 0\r\n")}, RtspSession::Failure::kNoVideo},
      {"rtsp://cam/", {Ok(2, "", "v=0\r\nm=video 0 RTP/AVP 26\r\n")}, RtspSession::Failure::kUnsupportedCodec},
      {"rtsp://cam/", {Ok(2, "", kSdp), Ok(3)}, RtspSession::Failure::kNotRtsp},
  };
  for (const auto& c : cases) {
    RtspSession session(c.url, {});
    if (session.TakeRequest(0)) Receive(session, Ok(1));
    for (const std::string& answer : c.answers) {
      ASSERT_TRUE(session.TakeRequest(0)) << c.url << answer;
      Receive(session, answer);
    }
    EXPECT_EQ(session.CurrentState(), RtspSession::State::kFailed) << c.url;
    EXPECT_EQ(session.CurrentFailure(), c.failure) << c.url;
    EXPECT_FALSE(session.TakeRequest(0));
  }
}

}  // namespace
