#include "sources/ip_cam_dlg_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/jpeg_codec.h"
#include "engine/cam_wrk_win.h"
#include "sources/loopback_camera_win.h"
#include "sources/source_factory_win.h"
#include "support/dib_canvas_win.h"
#include "support/slot_display_win.h"
#include "support/test_pictures.h"
#include "support/test_window_win.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::vector<uint8_t> Jpeg(int width, int height) {
  Picture picture = SmoothPicture(width, height);
  std::vector<uint8_t> jpeg;
  EncodeJpeg(picture, 85, jpeg);
  return jpeg;
}

// A small JPEG whose header claims 8192x8192: what a camera sending huge
// pictures looks like up to the decoder.
std::vector<uint8_t> HugeJpeg() {
  std::vector<uint8_t> jpeg = Jpeg(64, 48);
  for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = 0x20;
      jpeg[i + 6] = jpeg[i + 8] = 0x00;
      break;
    }
  return jpeg;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

const std::string kSnapshotHeader = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n";
const std::string kStreamHeader = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n";
std::string Part(const std::vector<uint8_t>& jpeg) {
  return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
         Text(jpeg) + "\r\n";
}

// The worker's side of delivery: what arrives by the picture message.
class Receiver {
 public:
  static constexpr UINT kMessage = WM_APP + 32;
  struct Delivery {
    int32_t width, height, bitCount;
    std::vector<uint8_t> pixels;
    Clock::time_point at;
  };
  Receiver() {
    static const char* name = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &Receiver::Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "IpCamTestReceiver";
      RegisterClassA(&wc);
      return "IpCamTestReceiver";
    }();
    window = CreateWindowExA(0, name, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Receiver() { DestroyWindow(window); }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == kMessage) {
      const auto* info = reinterpret_cast<const PictureInfo*>(lParam);
      const auto* pixels = reinterpret_cast<const uint8_t*>(wParam);
      self->deliveries.push_back({info->header.width, info->header.height, info->header.bitCount,
                                  std::vector<uint8_t>(pixels, pixels + info->header.sizeImage), Clock::now()});
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND window = nullptr;
  std::vector<Delivery> deliveries;
};

// Every text the status line was given, in order.
class StatusLog {
 public:
  void Attach(HWND control) {
    SetPropA(control, "IpCamTestLog", this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StatusLog::Proc)));
    control_ = control;
  }
  ~StatusLog() {
    if (control_ && IsWindow(control_)) {
      SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
      RemovePropA(control_, "IpCamTestLog");
    }
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<StatusLog*>(GetPropA(hwnd, "IpCamTestLog"));
    if (msg == WM_SETTEXT && lParam) {
      self->texts.push_back(reinterpret_cast<const char*>(lParam));
      self->times.push_back(Clock::now());
    }
    return CallWindowProcA(self->previous_, hwnd, msg, wParam, lParam);
  }
  bool Saw(const std::string& text) const {
    for (const auto& t : texts)
      if (t == text) return true;
    return false;
  }
  bool SawPrefix(const std::string& prefix) const {
    for (const auto& t : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& t : texts) n += t == text;
    return n;
  }
  // Texts other than the download progress, which comes with every read.
  std::vector<std::string> Outcomes() const {
    std::vector<std::string> out;
    for (const auto& t : texts)
      if (t.rfind("Downloading... ", 0) != 0) out.push_back(t);
    return out;
  }
  // From the first `after` to the next `text`; max() when none follows.
  milliseconds Between(const std::string& after, const std::string& text) const {
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] != after) continue;
      for (size_t j = i + 1; j < texts.size(); ++j)
        if (texts[j] == text) return std::chrono::duration_cast<milliseconds>(times[j] - times[i]);
    }
    return milliseconds::max();
  }
  std::vector<std::string> texts;
  std::vector<Clock::time_point> times;

 private:
  HWND control_ = nullptr;
  WNDPROC previous_ = nullptr;
};

class IpCamDlgTest : public ::testing::Test {
 protected:
  static IPCamDlg::Options Fast() {
    IPCamDlg::Options options;
    options.dataTimeoutMs = 600;
    options.retryDelayMs = 250;
    return options;
  }

  void Open(bool show = false, IPCamDlg::Options options = Fast()) {
    dialog_ = std::make_unique<IPCamDlg>(options);
    ASSERT_TRUE(dialog_->Create(nullptr, ipcam::kTemplate, show));
    log_.Attach(GetDlgItem(dialog_->Handle(), ipcam::kStatus));
  }
  void TearDown() override {
    dialog_.reset();
    camera_.reset();
  }
  void Serve(LoopbackCamera::Script script) { camera_ = std::make_unique<LoopbackCamera>(std::move(script)); }
  // One picture per connection, closed after it.
  void ServeSnapshots(std::vector<uint8_t> jpeg) {
    Serve([jpeg](SOCKET s, int, const std::string&) {
      LoopbackCamera::SendAll(s, kSnapshotHeader + Text(jpeg));
      return false;
    });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(camera_->Port()) + "/" + path;
  }
  void Start(const std::string& url, bool stream, int32_t interval) {
    dialog_->SetSource(url.c_str(), stream);
    dialog_->Configure(receiver_.window, Receiver::kMessage, interval, true);
  }
  std::string Status() const {
    char text[260] = {};
    GetDlgItemTextA(dialog_->Handle(), ipcam::kStatus, text, sizeof text);
    return text;
  }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_->Handle(), id)) != FALSE; }
  // Whether the client is started, as the worker reads it back.
  bool Running() const {
    char url[kTextSize] = {};
    int32_t running = -1, mode = -1;
    dialog_->GetSource(url, running, mode);
    return running != 0;
  }
  // Pixels of the preview control that are not its empty grey, and all of them.
  std::pair<int, int> PreviewPainted() const {
    HWND preview = GetDlgItem(dialog_->Handle(), ipcam::kPreview);
    RECT client{};
    GetClientRect(preview, &client);
    DibCanvas canvas(client.right, client.bottom);
    canvas.Fill(Rgb(1, 2, 3));
    SendMessageA(preview, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    const int all = canvas.Width() * canvas.Height();
    return {all - canvas.Count(Rgb(0x80, 0x80, 0x80)), all};
  }
  bool PreviewShowsPicture() const {
    auto [painted, all] = PreviewPainted();
    return all > 0 && painted > 0;
  }
  // Whether the client reads a response as a stream: a camera that sends one
  // picture and keeps the connection open gets it delivered at once in stream
  // mode, while in snapshot mode the client waits for the close until the data
  // timeout. Expects a stopped client; connects as the dialog's button does,
  // without touching the mode, and leaves it stopped with an empty URL.
  bool ReadsAsStream() {
    const std::string once = kStreamHeader + Part(Jpeg(64, 48));
    Serve([once](SOCKET s, int, const std::string&) {
      LoopbackCamera::SendAll(s, once);
      return true;
    });
    SetDlgItemTextA(dialog_->Handle(), ipcam::kUrl, Url("probe").c_str());
    dialog_->Configure(receiver_.window, Receiver::kMessage, 100, false);
    receiver_.deliveries.clear();
    const int timeouts = log_.Count("Timeout waiting for data, retry in 5sec");
    dialog_->Connect();
    EXPECT_TRUE(PumpUntil(
        [&] {
          return !receiver_.deliveries.empty() || log_.Count("Timeout waiting for data, retry in 5sec") > timeouts;
        },
        milliseconds(5000)));
    const bool stream = !receiver_.deliveries.empty();
    dialog_->Disconnect();
    receiver_.deliveries.clear();
    SetDlgItemTextA(dialog_->Handle(), ipcam::kUrl, "");
    camera_.reset();
    return stream;
  }
  bool WaitStatus(const std::string& text, milliseconds limit = milliseconds(3000)) {
    return PumpUntil([&] { return log_.Saw(text); }, limit);
  }
  bool WaitDeliveries(size_t count, milliseconds limit = milliseconds(3000)) {
    return PumpUntil([&] { return receiver_.deliveries.size() >= count; }, limit);
  }

  std::unique_ptr<LoopbackCamera> camera_;
  std::unique_ptr<IPCamDlg> dialog_;
  Receiver receiver_;
  StatusLog log_;
};

TEST_F(IpCamDlgTest, FreshDialogShowsStreamButtonWhileClientIsInSnapshotMode) {
  Open();
  HWND d = dialog_->Handle();
  EXPECT_EQ(IsDlgButtonChecked(d, ipcam::kMjpegStream), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, ipcam::kJpegImage), BST_UNCHECKED);
  EXPECT_FALSE(Running());
  EXPECT_NE(SendMessageA(d, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageA(d, WM_GETICON, ICON_SMALL, 0), 0);
  // The preview control paints as the picture preview: all grey, without a picture.
  auto [painted, all] = PreviewPainted();
  EXPECT_GT(all, 0);
  EXPECT_EQ(painted, 0);
  EXPECT_EQ(Status(), "http://user:password@192.168.0.20:81/image.jpg\nrtsp://user:password@192.168.0.20:554/stream1");
  char caption[64] = {};
  GetWindowTextA(d, caption, sizeof caption);
  EXPECT_STREQ(caption, "IP Camera Setup");
  EXPECT_FALSE(IsWindowVisible(d));

  // The mode read back comes from the button, not from the stored mode.
  char url[kTextSize] = "old";
  int32_t running = -1, mode = -1;
  dialog_->GetSource(url, running, mode);
  EXPECT_STREQ(url, "");
  EXPECT_EQ(running, 0);
  EXPECT_EQ(mode, 1);

  // Before anything reads the button back, the client itself is in snapshot mode.
  Open();
  EXPECT_FALSE(ReadsAsStream());
}

TEST_F(IpCamDlgTest, SetSourceSelectsTheModeButtonAndUrl) {
  Open();
  HWND d = dialog_->Handle();
  dialog_->SetSource("http://cam/snap.jpg", false);
  EXPECT_EQ(IsDlgButtonChecked(d, ipcam::kJpegImage), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, ipcam::kMjpegStream), BST_UNCHECKED);
  char url[kTextSize] = {};
  int32_t running = -1, mode = -1;
  dialog_->GetSource(url, running, mode);
  EXPECT_STREQ(url, "http://cam/snap.jpg");
  EXPECT_EQ(mode, 0);
  dialog_->SetSource("cam/stream", true);
  EXPECT_EQ(IsDlgButtonChecked(d, ipcam::kMjpegStream), BST_CHECKED);
  EXPECT_TRUE(ReadsAsStream());

  // The URL is read with at most 258 characters.
  std::string longUrl(300, 'a');
  dialog_->SetSource(longUrl.c_str(), false);
  dialog_->GetSource(url, running, mode);
  EXPECT_EQ(std::string(url), std::string(258, 'a'));
}

TEST_F(IpCamDlgTest, TitleNamesTheCameraAndTheLabelFollowsTheMode) {
  Open();
  HWND d = dialog_->Handle();
  const auto text = [](HWND window) {
    char buffer[128] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return std::string(buffer);
  };
  HWND label = GetDlgItem(d, ipcam::kUrlLabel);
  EXPECT_EQ(text(label), "Camera's url for mjpeg stream...") << "the fresh dialog's selected mode";
  dialog_->SetSource("http://cam/snap.jpg", false);
  EXPECT_EQ(text(label), "Camera's url for jpeg image...");
  SendMessageA(GetDlgItem(d, ipcam::kMjpegStream), BM_CLICK, 0, 0);
  EXPECT_EQ(text(label), "Camera's url for mjpeg stream...");
  SendMessageA(GetDlgItem(d, ipcam::kJpegImage), BM_CLICK, 0, 0);
  EXPECT_EQ(text(label), "Camera's url for jpeg image...");

  dialog_->SetCameraNumber(2);
  EXPECT_EQ(text(d), "IP Camera Setup - Camera 2");
  dialog_->SetCameraNumber(11);
  EXPECT_EQ(text(d), "IP Camera Setup - Camera 11");
  // A number given before the window exists reaches its title too.
  IPCamDlg early(Fast());
  early.SetCameraNumber(5);
  ASSERT_TRUE(early.Create(nullptr, ipcam::kTemplate, false));
  EXPECT_EQ(text(early.Handle()), "IP Camera Setup - Camera 5");

  // Every status text goes to the listener as well as to the status line.
  std::vector<std::string> heard;
  dialog_->SetStatusListener([&heard](const char* status) { heard.push_back(status); });
  dialog_->SetSource("http://:80/", false);
  dialog_->Connect();
  dialog_->Disconnect();
  EXPECT_EQ(heard, (std::vector<std::string>{"URL appears to be invalid", "Disconnected"}));
  EXPECT_EQ(Status(), "Disconnected");
}

TEST_F(IpCamDlgTest, ButtonsAndCloseBox) {
  Open(true);
  HWND d = dialog_->Handle();
  ASSERT_TRUE(IsWindowVisible(d));
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(ipcam::kJpegImage, 0), 0);
  EXPECT_FALSE(ReadsAsStream());
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(ipcam::kMjpegStream, 0), 0);
  EXPECT_TRUE(ReadsAsStream());
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(ipcam::kJpegImage, BN_SETFOCUS), 0);  // notifications do not count
  EXPECT_TRUE(ReadsAsStream());

  dialog_->SetSource("http://:80/", false);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(ipcam::kConnectButton, 0), 0);
  EXPECT_TRUE(Running());
  EXPECT_EQ(Status(), "URL appears to be invalid");
  for (int id : {ipcam::kConnectButton, ipcam::kUrl, ipcam::kJpegImage, ipcam::kMjpegStream}) EXPECT_FALSE(Enabled(id));
  EXPECT_TRUE(Enabled(ipcam::kDisconnectButton));
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(ipcam::kDisconnectButton, 0), 0);
  EXPECT_FALSE(Running());
  EXPECT_EQ(Status(), "Disconnected");
  for (int id : {ipcam::kConnectButton, ipcam::kUrl, ipcam::kJpegImage, ipcam::kMjpegStream}) EXPECT_TRUE(Enabled(id));

  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  EXPECT_FALSE(IsWindowVisible(d));
  dialog_->Show(true);
  EXPECT_TRUE(IsWindowVisible(d));
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  EXPECT_FALSE(IsWindowVisible(d));
  dialog_->Show(true);
  SendMessageA(d, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(d));
  EXPECT_FALSE(IsWindowVisible(d));
}

TEST_F(IpCamDlgTest, ConfigureWithZeroIntervalChangesNothing) {
  std::vector<uint8_t> jpeg = Jpeg(64, 48);
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kSnapshotHeader);
    LoopbackCamera::SendAll(s, jpeg);
    return false;
  });
  const auto gap = [this](size_t later) {
    auto accepts = camera_->AcceptTimes();
    return std::chrono::duration_cast<milliseconds>(accepts.at(later) - accepts.at(later - 1)).count();
  };
  Open();
  dialog_->SetSource(Url("snap.jpg").c_str(), false);
  dialog_->Configure(receiver_.window, Receiver::kMessage, 0, true);
  EXPECT_FALSE(Running());
  EXPECT_TRUE(log_.texts.empty());
  // Neither the receiver nor the interval was taken: the picture reaches
  // only the preview, and the next one is asked for after the default second.
  dialog_->Connect();
  ASSERT_TRUE(PumpUntil([&] { return camera_->Connections() >= 2; }, milliseconds(3000)));
  EXPECT_TRUE(PreviewShowsPicture());
  EXPECT_TRUE(receiver_.deliveries.empty());
  EXPECT_GE(gap(1), 900);
  EXPECT_LE(gap(1), 1250);
  dialog_->Disconnect();
  log_.texts.clear();

  // Same wanted state: stored, not restarted.
  dialog_->Configure(receiver_.window, Receiver::kMessage, 250, false);
  EXPECT_FALSE(Running());
  PumpFor(milliseconds(300));
  EXPECT_TRUE(log_.texts.empty());
  EXPECT_EQ(camera_->Connections(), 2);
  // Once started, pictures go to the receiver by its message at the new interval.
  dialog_->Connect();
  ASSERT_TRUE(WaitDeliveries(3));
  for (size_t later : {3u, 4u}) {
    EXPECT_GE(gap(later), 200) << later;
    EXPECT_LE(gap(later), 480) << later;
  }
}

TEST_F(IpCamDlgTest, InvalidUrlAndUnknownHostAreRetriedThroughTheDataTimeout) {
  Open();
  dialog_->SetSource("http://user:@cam/x", false);
  dialog_->Configure(receiver_.window, Receiver::kMessage, 200, true);
  EXPECT_EQ(Status(), "URL appears to be invalid");
  EXPECT_TRUE(Running());
  ASSERT_TRUE(WaitStatus("Timeout waiting for data, retry in 5sec"));
  // A new attempt follows the retry delay.
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("URL appears to be invalid") == 2; }, milliseconds(2000)));
  std::vector<std::string> outcomes = log_.Outcomes();
  ASSERT_GE(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0], "Disconnected");  // Configure restarts the client
  EXPECT_EQ(outcomes[1], "URL appears to be invalid");
  EXPECT_EQ(outcomes[2], "Timeout waiting for data, retry in 5sec");
  EXPECT_EQ(outcomes[3], "URL appears to be invalid");

  dialog_->SetSource("http://no-such-camera.invalid/x", false);
  ASSERT_TRUE(WaitStatus("Unable to resolve host name", milliseconds(15000)));
  EXPECT_TRUE(Running());
}

SOCKET WSAAPI NoSocket(int, int, int) {
  return INVALID_SOCKET;
}
int WSAAPI RefusedSelect(SOCKET, HWND, u_int, long events) {
  return events ? SOCKET_ERROR : 0;
}
void* SmallBlocksOnly(void* block, size_t size) {
  return size > 40960 ? nullptr : std::realloc(block, size);
}

TEST_F(IpCamDlgTest, SocketSetUpFailuresAreRetriedThroughTheDataTimeout) {
  struct Case {
    IPCamDlg::Options options;
    const char* status;
  } cases[2] = {{Fast(), "Socket creation failed"}, {Fast(), "WSAAsyncSelect failed"}};
  cases[0].options.createSocket = &NoSocket;
  cases[1].options.asyncSelect = &RefusedSelect;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    log_.texts.clear();
    Open(false, c.options);
    Start("http://127.0.0.1:9/x", false, 100);
    EXPECT_EQ(Status(), c.status);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(Enabled(ipcam::kConnectButton));
    ASSERT_TRUE(WaitStatus("Timeout waiting for data, retry in 5sec"));
    ASSERT_TRUE(PumpUntil([&] { return log_.Count(c.status) == 2; }, milliseconds(2000)));
    dialog_.reset();
  }
}

TEST_F(IpCamDlgTest, RunningOutOfMemoryStallsWithoutRetry) {
  std::vector<uint8_t> big(60000, 0x20);
  std::atomic<bool> closed{false};
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kSnapshotHeader);
    LoopbackCamera::SendAll(s, big);
    closed = LoopbackCamera::WaitForClose(s, milliseconds(3000));
    return true;
  });
  IPCamDlg::Options options = Fast();
  options.reallocate = &SmallBlocksOnly;
  Open(false, options);
  Start(Url("big.jpg"), false, 100);
  ASSERT_TRUE(WaitStatus("Memory Expansion Failed"));
  EXPECT_TRUE(PumpUntil([&] { return closed.load(); }, milliseconds(1000))) << "the connection is dropped";
  EXPECT_EQ(dialog_->BufferedBytes(), 0u);
  PumpFor(milliseconds(1200));  // past the data timeout and the retry delay
  EXPECT_TRUE(Running());
  EXPECT_EQ(camera_->Connections(), 1);
  EXPECT_EQ(Status(), "Memory Expansion Failed");
}

TEST_F(IpCamDlgTest, BufferLimitDropsTheConnectionAndRetriesLikeAnyOther) {
  std::vector<uint8_t> a = Jpeg(64, 48);
  std::atomic<bool> closed{false};
  Serve([&](SOCKET s, int index, const std::string&) {
    if (index == 0) {
      LoopbackCamera::SendAll(s, kStreamHeader);
      LoopbackCamera::SendAll(s, std::vector<uint8_t>(300000, 0x00));  // no start marker anywhere
      closed = LoopbackCamera::WaitForClose(s, milliseconds(3000));
    } else {
      LoopbackCamera::SendAll(s, kStreamHeader + Part(a));
    }
    return true;
  });
  IPCamDlg::Options options = Fast();
  options.receiveLimit = 200000;
  Open(false, options);
  Start(Url("stream"), true, 100);
  ASSERT_TRUE(WaitStatus("25meg Memory Buffer Limit Reached!"));
  EXPECT_TRUE(PumpUntil([&] { return closed.load(); }, milliseconds(1000))) << "the connection is dropped";
  EXPECT_EQ(dialog_->BufferedBytes(), 0u);
  ASSERT_TRUE(WaitDeliveries(1));
  EXPECT_EQ(receiver_.deliveries[0].width, 64);
  EXPECT_EQ(camera_->Connections(), 2);
  const auto gap = log_.Between("25meg Memory Buffer Limit Reached!", "Trying to connect...");
  EXPECT_GE(gap.count(), 230);  // the retry delay, as after any lost connection
  EXPECT_LT(gap.count(), 600);
  EXPECT_EQ(log_.Count("Timeout waiting for data, retry in 5sec"), 0);
}

TEST_F(IpCamDlgTest, SnapshotsArriveAtThePollPaceAndMatchWhatWasSent) {
  std::vector<uint8_t> jpeg = Jpeg(160, 120);
  std::atomic<int> closes{0};
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kSnapshotHeader);
    LoopbackCamera::SendAll(s, jpeg);
    shutdown(s, SD_SEND);
    if (LoopbackCamera::WaitForClose(s, milliseconds(3000))) ++closes;
    return false;
  });
  Open();
  Start(Url("snap.jpg"), false, 300);
  ASSERT_TRUE(WaitDeliveries(4));
  Picture expected;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), expected));
  for (const auto& d : receiver_.deliveries) {
    EXPECT_EQ(d.width, 160);
    EXPECT_EQ(d.height, 120);
    EXPECT_EQ(d.bitCount, 24);
    EXPECT_EQ(d.pixels, expected.pixels);
  }
  EXPECT_EQ(camera_->Requests()[0],
            "GET /snap.jpg HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(camera_->Port()) + "\r\n\r\n");
  // Start to start, the download time subtracted: the mean of three gaps,
  // since one accept seen late on a busy machine shortens the gap after it
  // (229 ms once) as much as it lengthens the one before.
  auto accepts = camera_->AcceptTimes();
  const auto meanGap = std::chrono::duration_cast<milliseconds>(accepts[3] - accepts[0]).count() / 3;
  EXPECT_GE(meanGap, 250);
  EXPECT_LE(meanGap, 480);
  EXPECT_TRUE(log_.SawPrefix("Received Jpeg Image, download time: "));
  EXPECT_TRUE(log_.Saw("Trying to connect..."));
  EXPECT_TRUE(log_.Saw("Downloading... 0"));
  EXPECT_TRUE(PreviewShowsPicture());
  // The client closes each connection once it has the picture.
  EXPECT_TRUE(PumpUntil([&] { return closes.load() >= 4; }, milliseconds(1000)));
}

TEST_F(IpCamDlgTest, SlowDownloadSchedulesTheNextPictureAfterOneMillisecond) {
  std::vector<uint8_t> jpeg = Jpeg(64, 48);
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kSnapshotHeader);
    Sleep(150);
    LoopbackCamera::SendAll(s, jpeg);
    return false;
  });
  Open();
  Start(Url("slow.jpg"), false, 100);
  ASSERT_TRUE(WaitDeliveries(2));
  std::string received;
  for (const auto& t : log_.texts)
    if (received.empty() && t.rfind("Received Jpeg Image, download time: ", 0) == 0) received = t;
  ASSERT_FALSE(received.empty());
  EXPECT_GE(std::atoi(received.c_str() + std::strlen("Received Jpeg Image, download time: ")), 150);
  // The next connection starts at once, not 100 ms later.
  EXPECT_LT(log_.Between(received, "Trying to connect...").count(), 60);
}

TEST_F(IpCamDlgTest, SnapshotFailuresAreRetried) {
  struct Case {
    std::string reply;
    std::string status;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n", "No valid data returned, retry in 5sec"},
      {"", "No valid data returned, retry in 5sec"},
      {"HT", "No valid data returned, retry in 5sec"},
      {"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>Not Found</body></html>",
       "Data not a valid Jpeg Image, retry in 5sec"},
      {"HTTP/1.0 200 OK\r\n\r\nthis is not a picture", "Data not a valid Jpeg Image, retry in 5sec"},
      {kSnapshotHeader + Text(HugeJpeg()), "Picture too large (8192x8192), retry in 5sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + " for " + c.reply);
    Serve([&](SOCKET s, int, const std::string&) {
      LoopbackCamera::SendAll(s, c.reply);
      return false;
    });
    log_.texts.clear();
    Open();
    Start(Url("snap.jpg"), false, 100);
    ASSERT_TRUE(WaitStatus(c.status));
    EXPECT_FALSE(PreviewShowsPicture());
    ASSERT_TRUE(PumpUntil([&] { return camera_->Connections() >= 2; }, milliseconds(2000)));
    auto accepts = camera_->AcceptTimes();
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(accepts[1] - accepts[0]).count(), 200);
    EXPECT_TRUE(receiver_.deliveries.empty());
    EXPECT_EQ(log_.Count("Timeout waiting for data, retry in 5sec"), 0);
    dialog_.reset();
    camera_.reset();
  }
}

TEST_F(IpCamDlgTest, SnapshotHeldOpenTimesOutUnparsed) {
  std::vector<uint8_t> jpeg = Jpeg(64, 48);
  std::atomic<bool> closed{false};
  Serve([&](SOCKET s, int index, const std::string&) {
    LoopbackCamera::SendAll(s, kSnapshotHeader);
    LoopbackCamera::SendAll(s, jpeg);
    if (index == 0) closed = LoopbackCamera::WaitForClose(s, milliseconds(3000));
    return true;
  });
  Open();
  Start(Url("snap.jpg"), false, 100);
  ASSERT_TRUE(WaitStatus("Timeout waiting for data, retry in 5sec"));
  EXPECT_TRUE(receiver_.deliveries.empty());
  EXPECT_TRUE(PumpUntil([&] { return closed.load(); }, milliseconds(1000))) << "the connection is dropped";
  EXPECT_EQ(dialog_->BufferedBytes(), 0u);
  EXPECT_TRUE(PumpUntil([&] { return camera_->Connections() >= 2; }, milliseconds(2000)));
}

TEST_F(IpCamDlgTest, CredentialsGoIntoTheAuthorisationHeader) {
  ServeSnapshots(Jpeg(64, 48));
  Open();
  Start("HTTP://admin:pa:ss@127.0.0.1:" + std::to_string(camera_->Port()), false, 200);
  ASSERT_TRUE(WaitDeliveries(1));
  EXPECT_EQ(camera_->Requests()[0], "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(camera_->Port()) +
                                        "\r\nAuthorization: Basic YWRtaW46cGE6c3M=\r\n\r\n");
}

TEST_F(IpCamDlgTest, HostNameIsLookedUpWhileTheThreadRunsOn) {
  ServeSnapshots(Jpeg(64, 48));
  Open();
  const std::string port = std::to_string(camera_->Port());
  Start("http://localhost:" + port + "/snap.jpg", false, 200);
  EXPECT_FALSE(log_.Saw("Trying to connect..."));  // the answer comes as a message
  ASSERT_TRUE(WaitDeliveries(1));
  EXPECT_EQ(camera_->Requests()[0], "GET /snap.jpg HTTP/1.0\r\nHost: localhost:" + port + "\r\n\r\n");
}

TEST_F(IpCamDlgTest, StreamDeliversTheNewestCompleteFrameAtEachInterval) {
  std::vector<uint8_t> a = Jpeg(64, 48), b = Jpeg(32, 24), c = Jpeg(48, 32), d = Jpeg(40, 30);
  std::atomic<bool> sendMore{false}, sendRest{false};
  Serve([&](SOCKET s, int index, const std::string&) {
    if (index != 0) return false;
    LoopbackCamera::SendAll(s, kStreamHeader + Part(a) + Part(b));
    while (!sendMore.load()) Sleep(5);
    // Two frames and half a third while the interval runs: the older is
    // dropped unread, the half waits for its end.
    std::string more = Part(c) + Part(d);
    std::string half = "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + Text(a).substr(0, a.size() / 2);
    LoopbackCamera::SendAll(s, more + half);
    while (!sendRest.load()) Sleep(5);
    LoopbackCamera::SendAll(s, Text(a).substr(a.size() / 2) + "\r\n");
    return true;
  });
  // The first status text from `since` on that shows the bytes held before a read.
  const auto heldAtRead = [this](Clock::time_point since) -> long {
    const std::string prefix = "Downloading... ";
    for (size_t i = 0; i < log_.texts.size(); ++i)
      if (log_.times[i] >= since && log_.texts[i].rfind(prefix, 0) == 0)
        return std::atol(log_.texts[i].c_str() + prefix.size());
    return -1;
  };
  IPCamDlg::Options options = Fast();
  options.dataTimeoutMs = 5000;  // the camera falls silent on purpose below
  Open(false, options);
  Start(Url("stream"), true, 400);
  ASSERT_TRUE(WaitDeliveries(1));
  // Both frames came in one read: only the newer one is delivered.
  EXPECT_EQ(receiver_.deliveries[0].width, 32);
  const Clock::time_point moreSent = Clock::now();
  sendMore = true;
  // The socket is read on while the interval runs, and what it brings waits
  // for the interval's end.
  ASSERT_TRUE(PumpUntil([&] { return heldAtRead(moreSent) >= 0; }, milliseconds(300)));
  EXPECT_EQ(receiver_.deliveries.size(), 1u);
  ASSERT_TRUE(WaitDeliveries(2));
  EXPECT_EQ(receiver_.deliveries[1].width, 40);
  auto gap = std::chrono::duration_cast<milliseconds>(receiver_.deliveries[1].at - receiver_.deliveries[0].at);
  EXPECT_GE(gap.count(), 350);
  EXPECT_LE(gap.count(), 700);
  // Nothing newer came: the interval passes with nothing to deliver...
  PumpFor(milliseconds(1000));
  EXPECT_EQ(receiver_.deliveries.size(), 2u);
  // ...and the next complete frame, the half held since completed, goes out
  // at once on the same connection.
  const Clock::time_point restSent = Clock::now();
  sendRest = true;
  ASSERT_TRUE(WaitDeliveries(3, milliseconds(1000)));
  EXPECT_EQ(receiver_.deliveries[2].width, 64);
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(receiver_.deliveries[2].at - restSent).count(), 300);
  EXPECT_GT(heldAtRead(restSent), static_cast<long>(a.size() / 2));
  EXPECT_EQ(camera_->Connections(), 1);
  EXPECT_EQ(log_.Count("Data not a valid Jpeg Image, retrying..."), 0);
  EXPECT_EQ(log_.Count("Timeout waiting for data, retry in 5sec"), 0);
}

TEST_F(IpCamDlgTest, StreamSkipsAFrameThatDoesNotDecode) {
  std::vector<uint8_t> a = Jpeg(64, 48), whole = Jpeg(160, 120);
  std::vector<uint8_t> broken = {0xFF, 0xD8, 'n', 'o', 't', ' ', 'j', 'p', 'e', 'g', 0xFF, 0xD9};
  // Cut inside the scan and closed by an end marker: the library would
  // decode it with a grey lower part.
  std::vector<uint8_t> cutShort(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
  cutShort.push_back(0xFF);
  cutShort.push_back(0xD9);
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kStreamHeader + Part(broken));
    Sleep(150);
    LoopbackCamera::SendAll(s, Part(cutShort));
    Sleep(150);
    LoopbackCamera::SendAll(s, Part(HugeJpeg()));
    Sleep(150);
    LoopbackCamera::SendAll(s, Part(a));
    return true;
  });
  Open();
  Start(Url("stream"), true, 1000);
  // Each bad frame leaves the client waiting for the next, not for an interval.
  ASSERT_TRUE(WaitDeliveries(1, milliseconds(900)));
  EXPECT_EQ(receiver_.deliveries.size(), 1u);
  EXPECT_EQ(receiver_.deliveries[0].width, 64);
  EXPECT_EQ(log_.Count("Data not a valid Jpeg Image, retrying..."), 2);
  EXPECT_EQ(log_.Count("Picture too large (8192x8192), retrying..."), 1);
}

TEST_F(IpCamDlgTest, StreamServerGoneReconnectsThroughTheTimers) {
  std::vector<uint8_t> a = Jpeg(64, 48);
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kStreamHeader + Part(a) + "--frame\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8 cut");
    return false;
  });
  Open();
  Start(Url("stream"), true, 100);
  ASSERT_TRUE(WaitStatus("Timeout waiting for data, retry in 5sec"));
  ASSERT_TRUE(PumpUntil([&] { return camera_->Connections() >= 2; }, milliseconds(2000)));
  auto accepts = camera_->AcceptTimes();
  auto gap = std::chrono::duration_cast<milliseconds>(accepts[1] - accepts[0]).count();
  EXPECT_GE(gap, 250);  // the retry delay, not the data timeout
  EXPECT_LT(gap, 600 + 250);
  EXPECT_TRUE(WaitDeliveries(2));
}

TEST_F(IpCamDlgTest, DisconnectInStreamModeLeavesNothingRunning) {
  std::vector<uint8_t> a = Jpeg(64, 48);
  std::atomic<bool> closed{false};
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kStreamHeader + Part(a) + Part(a) + Part(a));
    closed = LoopbackCamera::WaitForClose(s, milliseconds(3000));
    return true;
  });
  Open();
  Start(Url("stream"), true, 100);
  ASSERT_TRUE(WaitDeliveries(1));
  dialog_->Disconnect();
  EXPECT_EQ(Status(), "Disconnected");
  EXPECT_TRUE(PumpUntil([&] { return closed.load(); }, milliseconds(1000))) << "the connection is dropped";
  // A frame still held would show as a delivery.
  size_t delivered = receiver_.deliveries.size();
  PumpFor(milliseconds(1200));  // longer than every timer of the client
  EXPECT_EQ(receiver_.deliveries.size(), delivered);
  EXPECT_EQ(camera_->Connections(), 1);
  EXPECT_EQ(Status(), "Disconnected");
}

TEST_F(IpCamDlgTest, ConfigureRestartsButNeverStops) {
  std::vector<uint8_t> a = Jpeg(64, 48);
  Serve([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kStreamHeader + Part(a));
    return true;
  });
  Open();
  Start(Url("stream"), true, 100);
  ASSERT_TRUE(WaitDeliveries(1));
  dialog_->Configure(receiver_.window, Receiver::kMessage, 100, false);
  EXPECT_TRUE(Running());
  EXPECT_TRUE(log_.Saw("Disconnected"));
  EXPECT_TRUE(PumpUntil([&] { return camera_->Connections() >= 2; }, milliseconds(2000)));
}

// What the program hands every camera's worker.
CamWrk::Services ProgramSources() {
  static CameraSourceFactory factory;
  CamWrk::Services services;
  services.sources = &factory;
  return services;
}

// The worker creates the dialog for an IP camera, shows it on request,
// reads it back, and records what it delivers.
TEST(IpCamWorker, DialogIsTheWorkersIpSource) {
  std::vector<uint8_t> jpeg = Jpeg(96, 64);
  LoopbackCamera camera([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kSnapshotHeader);
    LoopbackCamera::SendAll(s, jpeg);
    return false;
  });
  SlotDisplay raw;
  ASSERT_TRUE(raw.Create());
  CamWrk worker(ProgramSources());
  raw.Follow(worker.Slot());
  ASSERT_TRUE(worker.Start());
  CamSettings settings = DefaultCamSettings();
  settings.cameraType = kIpCamera;
  settings.saveInterval = 200;
  settings.ipConnected = 1;
  settings.mjpegStream = 0;
  std::string url = "http://127.0.0.1:" + std::to_string(camera.Port()) + "/pic.jpg";
  std::strcpy(settings.cameraUrl, url.c_str());
  worker.ApplySettings(settings);
  ASSERT_TRUE(PumpUntil([&] { return raw.Pictures() >= 2; }, milliseconds(4000)));
  ASSERT_TRUE(raw.frames[0]->raw);
  EXPECT_EQ(raw.frames[0]->raw->Width(), 96);
  EXPECT_EQ(raw.frames[0]->raw->Height(), 64);

  DWORD workerThread = GetWindowThreadProcessId(worker.Handle(), nullptr);
  HWND dialog = nullptr;
  EnumThreadWindows(
      workerThread,
      [](HWND hwnd, LPARAM found) {
        char caption[64] = {};
        GetWindowTextA(hwnd, caption, sizeof caption);
        if (std::strcmp(caption, "IP Camera Setup") == 0) *reinterpret_cast<HWND*>(found) = hwnd;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialog));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  worker.SelectSource(kIpCamera);
  EXPECT_TRUE(IsWindowVisible(dialog));
  worker.HideSource();
  EXPECT_FALSE(IsWindowVisible(dialog));

  CamSettings back{};
  back = worker.ReadSources(back);
  EXPECT_EQ(std::string(back.cameraUrl), url);
  EXPECT_EQ(back.ipConnected, 1);
  EXPECT_EQ(back.mjpegStream, 0);

  settings.cameraType = kNoCamera;
  worker.ApplySettings(settings);
  EXPECT_FALSE(IsWindow(dialog));
  worker.Stop();
}

// The display, woken for the first picture, changes the camera type: the
// worker waits for no display, so the delivering dialog goes at once.
TEST(IpCamWorker, TypeChangeAfterADeliveryReleasesTheDialogAtOnce) {
  std::vector<uint8_t> jpeg = Jpeg(64, 48);
  LoopbackCamera camera([&](SOCKET s, int, const std::string&) {
    LoopbackCamera::SendAll(s, kStreamHeader + Part(jpeg) + Part(jpeg) + Part(jpeg));
    return true;
  });
  struct Display : SlotDisplay {
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
      const size_t before = frames.size();
      const LRESULT result = SlotDisplay::HandleMessage(hwnd, msg, wParam, lParam);
      if (before == 0 && frames.size() == 1) {
        CamSettings none = settings;
        none.cameraType = kNoCamera;
        worker->ApplySettings(none);
        dialogAliveAfterChange = IsWindow(dialog) != FALSE;
      }
      return result;
    }
    CamWrk* worker = nullptr;
    HWND dialog = nullptr;
    CamSettings settings{};
    bool dialogAliveAfterChange = true;
  } display;
  ASSERT_TRUE(display.Create());

  CamWrk worker(ProgramSources());
  worker.SetDisplayWindow(display.Handle());
  display.Follow(worker.Slot());
  ASSERT_TRUE(worker.Start());
  display.worker = &worker;
  CamSettings& settings = display.settings;
  settings = DefaultCamSettings();
  settings.cameraType = kIpCamera;
  settings.saveInterval = 50;
  settings.ipConnected = 1;
  settings.mjpegStream = 1;
  std::string url = "http://127.0.0.1:" + std::to_string(camera.Port()) + "/stream";
  std::strcpy(settings.cameraUrl, url.c_str());
  worker.ApplySettings(settings);
  EnumThreadWindows(
      GetWindowThreadProcessId(worker.Handle(), nullptr),
      [](HWND hwnd, LPARAM found) {
        char caption[64] = {};
        GetWindowTextA(hwnd, caption, sizeof caption);
        if (std::strcmp(caption, "IP Camera Setup") == 0) *reinterpret_cast<HWND*>(found) = hwnd;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&display.dialog));
  ASSERT_NE(display.dialog, nullptr);

  const auto emptied = [&] { return display.frames.size() >= 2 && !display.frames.back()->picture.HasPixels(); };
  ASSERT_TRUE(PumpUntil(emptied, milliseconds(4000)));
  EXPECT_FALSE(display.dialogAliveAfterChange);
  // The last frame is the empty one of a camera without a source; no
  // picture follows it.
  const size_t frames = display.frames.size();
  PumpFor(milliseconds(300));
  EXPECT_EQ(display.frames.size(), frames);
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutA(worker.Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 0);
  worker.Stop();
}

}  // namespace

TEST_F(IpCamDlgTest, RtspUrlIsReadByTheReaderAndTheModeButtonsStepAside) {
  Open();
  HWND d = dialog_->Handle();
  // A port nobody listens on: the reader says so at once, and tries again.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(probe);
  const std::string url = "RTSP://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/stream";

  dialog_->SetSource(url.c_str(), false);
  char label[64] = {};
  GetDlgItemTextA(d, ipcam::kUrlLabel, label, sizeof label);
  EXPECT_STREQ(label, "Camera's url for rtsp stream...");
  EXPECT_TRUE(Enabled(ipcam::kUrl));
  EXPECT_FALSE(Enabled(ipcam::kJpegImage));
  EXPECT_FALSE(Enabled(ipcam::kMjpegStream));

  dialog_->Configure(receiver_.window, Receiver::kMessage, 100, true);
  EXPECT_FALSE(Enabled(ipcam::kUrl));
  EXPECT_FALSE(Enabled(ipcam::kConnectButton));
  ASSERT_TRUE(WaitStatus("Unable to connect, retry in 5sec"));
  log_.texts.clear();
  EXPECT_TRUE(WaitStatus("Unable to connect, retry in 5sec", milliseconds(2000)));  // retried after 250 ms

  dialog_->Disconnect();
  EXPECT_EQ(Status(), "Disconnected");
  log_.texts.clear();
  PumpUntil([] { return false; }, milliseconds(600));
  EXPECT_TRUE(log_.texts.empty()) << "no status after the reader stopped";
  EXPECT_TRUE(Enabled(ipcam::kUrl));
  EXPECT_FALSE(Enabled(ipcam::kMjpegStream));
  EXPECT_TRUE(receiver_.deliveries.empty());

  // The stored mode is kept while the buttons do not apply.
  char readUrl[kTextSize];
  int32_t running = 0, mjpegStream = 1;
  dialog_->GetSource(readUrl, running, mjpegStream);
  EXPECT_EQ(readUrl, url);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(mjpegStream, 0);

  // An address without a host is refused before any connection.
  SetDlgItemTextA(d, ipcam::kUrl, "rtsp://");
  dialog_->Connect();
  EXPECT_TRUE(WaitStatus("URL appears to be invalid"));
  dialog_->Disconnect();

  SetDlgItemTextA(d, ipcam::kUrl, "http://127.0.0.1/image.jpg");
  EXPECT_TRUE(Enabled(ipcam::kJpegImage));
  EXPECT_TRUE(Enabled(ipcam::kMjpegStream));
  GetDlgItemTextA(d, ipcam::kUrlLabel, label, sizeof label);
  EXPECT_STREQ(label, "Camera's url for jpeg image...");
}
