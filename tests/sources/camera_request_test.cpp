#include "sources/camera_request.h"

#include <gtest/gtest.h>

#include <string>

#include "net/base64.h"

namespace {

CameraRequest Build(const std::string& url) {
  CameraRequest out;
  EXPECT_TRUE(BuildRequest(url, out)) << url;
  return out;
}

bool Refused(const std::string& url) {
  CameraRequest out;
  out.request = "untouched";
  bool ok = BuildRequest(url, out);
  EXPECT_EQ(out.request, ok ? out.request : "untouched");
  return !ok;
}

TEST(BuildRequest, SchemeInAnyCaseOrNoneAndDefaultPortNamedInHost) {
  for (const char* url :
       {"http://cam.local/snap.jpg", "HTTP://cam.local/snap.jpg", "hTtP://cam.local/snap.jpg", "cam.local/snap.jpg"}) {
    CameraRequest r = Build(url);
    EXPECT_EQ(r.request, "GET /snap.jpg HTTP/1.0\r\nHost: cam.local:80\r\n\r\n") << url;
    EXPECT_STREQ(r.hostName, "cam.local");
    EXPECT_EQ(r.port, 80);
  }
}

TEST(BuildRequest, PortAndPath) {
  CameraRequest r = Build("http://192.168.1.20:81/cgi-bin/video.jpg?res=high");
  EXPECT_EQ(r.request, "GET /cgi-bin/video.jpg?res=high HTTP/1.0\r\nHost: 192.168.1.20:81\r\n\r\n");
  EXPECT_STREQ(r.hostName, "192.168.1.20");
  EXPECT_EQ(r.port, 81);
}

TEST(BuildRequest, EndingAfterHostOrPortRequestsTheRoot) {
  EXPECT_EQ(Build("http://cam").request, "GET / HTTP/1.0\r\nHost: cam:80\r\n\r\n");
  EXPECT_EQ(Build("http://cam/").request, "GET / HTTP/1.0\r\nHost: cam:80\r\n\r\n");
  EXPECT_EQ(Build("http://cam:8080").request, "GET / HTTP/1.0\r\nHost: cam:8080\r\n\r\n");
  EXPECT_EQ(Build("http://cam:8080/").request, "GET / HTTP/1.0\r\nHost: cam:8080\r\n\r\n");
}

TEST(BuildRequest, FirstColonAfterCredentialsIsThePortWhereverItStands) {
  CameraRequest r = Build("cam/img:81/x");
  EXPECT_STREQ(r.hostName, "cam");
  EXPECT_EQ(r.port, 81);
  EXPECT_EQ(r.request, "GET /x HTTP/1.0\r\nHost: cam:81\r\n\r\n");
}

TEST(BuildRequest, PortTextReadLikeAtoi) {
  EXPECT_EQ(Build("cam:81abc/p").port, 81);
  EXPECT_EQ(Build("cam: 82/p").port, 82);
  EXPECT_EQ(Build("cam:+83/p").port, 83);
  EXPECT_EQ(Build("cam:65535").port, 65535);
}

TEST(BuildRequest, CredentialsBecomeBasicAuthorisation) {
  CameraRequest r = Build("http://admin:secret@10.0.0.5:81/snap.jpg");
  EXPECT_EQ(r.request, "GET /snap.jpg HTTP/1.0\r\nHost: 10.0.0.5:81\r\nAuthorization: Basic " +
                           Base64Encode("admin:secret") + "\r\n\r\n");
  EXPECT_STREQ(r.hostName, "10.0.0.5");
}

TEST(BuildRequest, PasswordKeepsItsColonsAndLeadingColonsAreSkipped) {
  EXPECT_NE(Build("user:pa:ss@cam/").request.find("Basic " + Base64Encode("user:pa:ss") + "\r\n"), std::string::npos);
  EXPECT_NE(Build("::user:pw@cam/").request.find("Basic " + Base64Encode("user:pw") + "\r\n"), std::string::npos);
  // Only the first "@" ends the credentials.
  CameraRequest r = Build("u:p@cam/a@b");
  EXPECT_STREQ(r.hostName, "cam");
  EXPECT_EQ(r.request.substr(0, 20), "GET /a@b HTTP/1.0\r\nH");
}

TEST(BuildRequest, InvalidCredentials) {
  EXPECT_TRUE(Refused("http://user:@cam/x"));  // empty password
  EXPECT_TRUE(Refused("http://:pass@cam/x"));  // empty user name
  EXPECT_TRUE(Refused("http://user@cam/x"));   // no password at all
  EXPECT_TRUE(Refused("http://user:pass@"));   // nothing after the "@"
  EXPECT_TRUE(Refused("http://@cam"));
}

TEST(BuildRequest, InvalidPorts) {
  EXPECT_TRUE(Refused("http://cam:"));
  EXPECT_TRUE(Refused("http://cam:/x"));
  EXPECT_TRUE(Refused("http://cam:0/x"));
  EXPECT_TRUE(Refused("http://cam:abc/x"));
  EXPECT_TRUE(Refused("http://cam/x:"));
  EXPECT_TRUE(Refused("http://cam:65536/x"));  // would wrap to another port
  EXPECT_TRUE(Refused("http://cam:-81/x"));
  EXPECT_TRUE(Refused("http://cam:99999999999999999999/x"));
  // The port text is held in 20 bytes.
  EXPECT_EQ(Build("cam:" + std::string(17, '0') + "81/x").port, 81);  // 19 characters
  EXPECT_TRUE(Refused("cam:" + std::string(18, '0') + "81/x"));       // 20 characters
}

TEST(BuildRequest, EmptyHostAndControlCharactersAreRefused) {
  EXPECT_TRUE(Refused(""));
  EXPECT_TRUE(Refused("http://"));
  EXPECT_TRUE(Refused("http://:81/x"));
  EXPECT_TRUE(Refused("http:///x"));
  EXPECT_TRUE(Refused("http://cam/x\r\nX-Injected: 1"));
  EXPECT_TRUE(Refused(std::string("http://cam/x\0y", 14)));
}

TEST(BuildRequest, CredentialsMustFitTheAuthorisationLine) {
  // 177 joined characters give 236 Base64 characters: the longest that fits.
  std::string user(100, 'u');
  CameraRequest r = Build(user + ":" + std::string(76, 'p') + "@cam/");
  EXPECT_NE(r.request.find("Basic " + Base64Encode(user + ":" + std::string(76, 'p')) + "\r\n"), std::string::npos);
  EXPECT_EQ(Base64Encode(user + ":" + std::string(76, 'p')).size(), 236u);
  EXPECT_TRUE(Refused(user + ":" + std::string(79, 'p') + "@cam/"));   // 240 characters
  EXPECT_TRUE(Refused(user + ":" + std::string(150, 'p') + "@cam/"));  // past Base64's own limit
}

TEST(BuildRequest, LongestUrlFromTheDialogStillFits) {
  std::string url = "http://cam:8080/" + std::string(242, 'p');
  ASSERT_EQ(url.size(), 258u);
  CameraRequest r = Build(url);
  EXPECT_EQ(r.request, "GET /" + std::string(242, 'p') + " HTTP/1.0\r\nHost: cam:8080\r\n\r\n");
}

}  // namespace

TEST(IsRtspUrl, SchemeInAnyCaseAndNothingElse) {
  EXPECT_TRUE(IsRtspUrl("rtsp://192.168.0.20:554/stream1"));
  EXPECT_TRUE(IsRtspUrl("RTSP://user:pw@cam/live"));
  EXPECT_TRUE(IsRtspUrl("rtsp://"));
  EXPECT_FALSE(IsRtspUrl("http://cam/rtsp://x"));
  EXPECT_FALSE(IsRtspUrl("rtsp:/cam"));
  EXPECT_FALSE(IsRtspUrl("rtspcam/image.jpg"));
  EXPECT_FALSE(IsRtspUrl(""));
}
