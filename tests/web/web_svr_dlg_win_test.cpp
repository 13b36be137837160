#include "web/web_svr_dlg_win.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/fixed_text.h"
#include "net/tls_certificate.h"
#include "support/temp_folder_win.h"
#include "support/test_pictures.h"

namespace {

constexpr UINT kScript = WM_APP + 7;

// Runs a script on the open dialog, so no test waits for a user.
class ScriptedWebSvrDlg : public WebSvrDlg {
 public:
  using WebSvrDlg::WebSvrDlg;
  INT_PTR FilterMessage(HWND hwnd, UINT msg, WPARAM, LPARAM) override {
    if (msg == WM_INITDIALOG) PostMessageA(hwnd, kScript, 0, 0);
    if (msg == kScript) {
      script(hwnd);
      return 1;
    }
    return 0;
  }
  std::function<void(HWND)> script;
};

std::string ItemText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void Press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

WebSettings Sample() {
  WebSettings settings = DefaultWebSettings();
  settings.webEnabled = 1;
  settings.requireLogin = 0;
  settings.listenPort = 8081;
  CopyText(settings.userName, "viewer");
  CopyText(settings.password, "pa55");
  return settings;
}

TEST(WebSvrDlg, ShowsTheSettingsInItsControls) {
  WebSettings settings = Sample();
  ScriptedWebSvrDlg dialog(settings);
  std::string title, port, user, password, status;
  UINT enabled = 0, login = 1;
  LONG portStyle = 0, passwordStyle = 0;
  dialog.script = [&](HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    title = text;
    enabled = IsDlgButtonChecked(hwnd, kIdWebEnabled);
    login = IsDlgButtonChecked(hwnd, kIdRequireLogin);
    port = ItemText(hwnd, kIdListenPort);
    user = ItemText(hwnd, kIdUserName);
    password = ItemText(hwnd, kIdPassword);
    status = ItemText(hwnd, kIdWebStatus);
    portStyle = GetWindowLongA(GetDlgItem(hwnd, kIdListenPort), GWL_STYLE);
    passwordStyle = GetWindowLongA(GetDlgItem(hwnd, kIdPassword), GWL_STYLE);
    Press(hwnd, kIdWebCancel);
  };
  EXPECT_EQ(dialog.Run(nullptr), 2);
  EXPECT_EQ(title, "Webserver Setup");
  EXPECT_EQ(enabled, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(login, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(port, "8081");
  EXPECT_EQ(user, "viewer");
  EXPECT_EQ(password, "pa55");
  EXPECT_EQ(status, "");
  EXPECT_TRUE(portStyle & ES_NUMBER);
  EXPECT_TRUE(passwordStyle & ES_PASSWORD);
}

TEST(WebSvrDlg, OkStoresEverythingWithThePortCutTo16Bits) {
  WebSettings settings = Sample();
  ScriptedWebSvrDlg dialog(settings);
  dialog.script = [](HWND hwnd) {
    CheckDlgButton(hwnd, kIdWebEnabled, BST_UNCHECKED);
    CheckDlgButton(hwnd, kIdRequireLogin, BST_CHECKED);
    SetDlgItemTextA(hwnd, kIdListenPort, "70000");
    SetDlgItemTextA(hwnd, kIdUserName, std::string(300, 'u').c_str());
    SetDlgItemTextA(hwnd, kIdPassword, "new secret");
    Press(hwnd, kIdWebOk);
  };
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_EQ(settings.webEnabled, 0);
  EXPECT_EQ(settings.requireLogin, 1);
  EXPECT_EQ(settings.listenPort, 70000 % 65536);
  EXPECT_EQ(std::string(settings.userName), std::string(258, 'u'));
  EXPECT_EQ(std::string(settings.password), "new secret");
}

TEST(WebSvrDlg, EmptyPortGivesZero) {
  WebSettings settings = Sample();
  ScriptedWebSvrDlg dialog(settings);
  dialog.script = [](HWND hwnd) {
    SetDlgItemTextA(hwnd, kIdListenPort, "");
    Press(hwnd, kIdWebOk);
  };
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_EQ(settings.listenPort, 0);
}

TEST(WebSvrDlg, OnlyTheOkButtonSaves) {
  const WebSettings original = Sample();
  const std::function<void(HWND)> endings[] = {
      [](HWND hwnd) { Press(hwnd, kIdWebCancel); },
      [](HWND hwnd) { Press(hwnd, IDOK); },      // Enter
      [](HWND hwnd) { Press(hwnd, IDCANCEL); },  // Escape
      [](HWND hwnd) { SendMessageA(hwnd, WM_CLOSE, 0, 0); },
  };
  for (size_t i = 0; i < std::size(endings); ++i) {
    WebSettings settings = original;
    ScriptedWebSvrDlg dialog(settings);
    dialog.script = [&](HWND hwnd) {
      CheckDlgButton(hwnd, kIdWebEnabled, BST_UNCHECKED);
      SetDlgItemTextA(hwnd, kIdListenPort, "1234");
      SetDlgItemTextA(hwnd, kIdUserName, "changed");
      endings[i](hwnd);
    };
    EXPECT_EQ(dialog.Run(nullptr), 2) << i;
    EXPECT_EQ(std::memcmp(&settings, &original, sizeof settings), 0) << i;
  }
}

TEST(WebSvrDlg, EnterKeyInTheDialogDoesNotSave) {
  WebSettings settings = Sample();
  ScriptedWebSvrDlg dialog(settings);
  dialog.script = [](HWND hwnd) {
    SetDlgItemTextA(hwnd, kIdUserName, "changed");
    // What the dialog manager sends for Enter: the default id, which no
    // button claims.
    LRESULT def = SendMessageA(hwnd, DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(def), DC_HASDEFID);
    EXPECT_EQ(LOWORD(def), IDOK);
    Press(hwnd, LOWORD(def));
  };
  EXPECT_EQ(dialog.Run(nullptr), 2);
  EXPECT_EQ(std::string(settings.userName), "viewer");
}

// Stands in for the message box: records what it was asked and answers.
struct Asked {
  HWND owner = nullptr;
  std::string text, title;
  UINT flags = 0;
  int count = 0;
};
Asked asked;
int answer = IDYES;
int WINAPI RecordAsk(HWND owner, LPCSTR text, LPCSTR title, UINT flags) {
  asked = {owner, text, title, flags, asked.count + 1};
  return answer;
}

TEST(WebSvrDlg, EmptyLoginOfAnEnabledServerIsQuestionedAndCanBeFilledIn) {
  struct Case {
    bool enabled, login;
    const char *user, *password;
    bool asks;
    int focus;
  };
  const Case cases[] = {
      {true, true, "", "", true, kIdUserName},
      {true, true, "admin", "", true, kIdPassword},
      {true, true, "", "secret", true, kIdUserName},
      {true, true, "admin", "secret", false, 0},
      {false, true, "", "", false, 0},
      {true, false, "", "", false, 0},
  };
  for (const Case& c : cases) {
    // Going back: nothing stored, the dialog stays with the empty field
    // focused; the user fills it in and OK then saves without a question.
    answer = IDYES;
    asked = {};
    WebSettings settings = Sample();
    ScriptedWebSvrDlg dialog(settings, &RecordAsk);
    HWND focused = nullptr, expectedFocus = nullptr;
    bool stayed = false;
    dialog.script = [&](HWND hwnd) {
      CheckDlgButton(hwnd, kIdWebEnabled, c.enabled ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(hwnd, kIdRequireLogin, c.login ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextA(hwnd, kIdUserName, c.user);
      SetDlgItemTextA(hwnd, kIdPassword, c.password);
      Press(hwnd, kIdWebOk);
      stayed = IsWindow(hwnd) && asked.count == (c.asks ? 1 : 0);
      if (!c.asks) return;
      focused = GetFocus();
      expectedFocus = GetDlgItem(hwnd, c.focus);
      EXPECT_EQ(asked.owner, hwnd);
      SetDlgItemTextA(hwnd, kIdUserName, "filled");
      SetDlgItemTextA(hwnd, kIdPassword, "in");
      Press(hwnd, kIdWebOk);
    };
    EXPECT_EQ(dialog.Run(nullptr), 1);
    EXPECT_TRUE(stayed) << c.user << "/" << c.password;
    EXPECT_EQ(asked.count, c.asks ? 1 : 0) << c.enabled << c.login << c.user << "/" << c.password;
    if (!c.asks) continue;
    EXPECT_EQ(focused, expectedFocus);
    EXPECT_EQ(asked.text, kEmptyLoginWarning);
    EXPECT_EQ(asked.title, "Webserver Setup");
    EXPECT_EQ(asked.flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(std::string(settings.userName), "filled");
    EXPECT_EQ(std::string(settings.password), "in");
  }

  // Answering no keeps what the user entered: an open server, by choice.
  answer = IDNO;
  asked = {};
  WebSettings settings = Sample();
  ScriptedWebSvrDlg dialog(settings, &RecordAsk);
  dialog.script = [](HWND hwnd) {
    CheckDlgButton(hwnd, kIdRequireLogin, BST_CHECKED);
    SetDlgItemTextA(hwnd, kIdPassword, "");
    Press(hwnd, kIdWebOk);
  };
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_EQ(asked.count, 1);
  EXPECT_EQ(settings.requireLogin, 1);
  EXPECT_EQ(std::string(settings.password), "");
}

}  // namespace

namespace {

void WriteText(const std::string& path, const std::string& text) {
  WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(WebSvrDlg, OwnCertificateFilesAndTheRedirectPortAreCheckedBeforeTheyAreStored) {
  TempFolder folder;
  const TlsIdentityPem identity = *MakeSelfSignedIdentity({"localhost"}, {}, 1'700'000'000);
  WriteText(folder.At("good.pem"), identity.certificate);
  WriteText(folder.At("good.key"), identity.key);
  WriteText(folder.At("cut.pem"), identity.certificate.substr(0, 200));
  WriteText(folder.At("empty.pem"), "");
  WriteText(folder.At("bad.key"), "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n");
  WriteText(folder.At("other.key"), MakeSelfSignedIdentity({"other"}, {}, 1'700'000'000)->key);
  // The message names the file at fault; a refused redirect port is named by
  // its field, which has the focus.
  const struct {
    const char *certificate, *key, *redirectPort, *named;
    bool stored;
  } cases[] = {
      {"good.pem", "good.key", "8080", nullptr, true},           {"cut.pem", "good.key", "8080", "cut.pem", false},
      {"missing.pem", "good.key", "8080", "missing.pem", false}, {"empty.pem", "good.key", "8080", "empty.pem", false},
      {"good.pem", "bad.key", "8080", "bad.key", false},         {"good.pem", "other.key", "8080", "other.key", false},
      {"good.pem", "good.key", "8081", nullptr, false},          {"good.pem", "good.key", "0", nullptr, false},
      {"good.pem", "good.key", "65536", nullptr, false}};
  for (const auto& c : cases) {
    asked = {};
    WebSettings settings = Sample();
    WebSecurity security;
    ScriptedWebSvrDlg dialog(settings, &RecordAsk);
    dialog.EditSecurity(security, "fingerprint AB:CD");
    std::string status;
    bool portFocused = false;
    dialog.script = [&](HWND hwnd) {
      status = ItemText(hwnd, kIdWebStatus);
      CheckDlgButton(hwnd, kIdOwnCertificate, BST_CHECKED);
      CheckDlgButton(hwnd, kIdLocalOnly, BST_CHECKED);
      CheckDlgButton(hwnd, kIdRedirectHttp, BST_CHECKED);
      SetDlgItemTextA(hwnd, kIdRedirectPort, c.redirectPort);
      SetDlgItemTextA(hwnd, kIdCertificatePath, folder.At(c.certificate).c_str());
      SetDlgItemTextA(hwnd, kIdKeyPath, folder.At(c.key).c_str());
      Press(hwnd, kIdWebOk);
      portFocused = GetFocus() == GetDlgItem(hwnd, kIdRedirectPort);
      if (!security.ownCertificate) Press(hwnd, kIdWebCancel);
    };
    const std::string label = std::string(c.certificate) + " " + c.key + " " + c.redirectPort;
    EXPECT_EQ(dialog.Run(nullptr), c.stored ? 1 : 2) << label;
    EXPECT_EQ(status, "fingerprint AB:CD");
    EXPECT_EQ(security.ownCertificate, c.stored ? 1 : 0) << label;
    EXPECT_EQ(security.localOnly, c.stored ? 1 : 0) << label;
    EXPECT_EQ(security.redirectHttp, c.stored ? 1 : 0) << label;
    EXPECT_EQ(security.redirectPort, c.stored ? 8080 : WebSecurity{}.redirectPort) << label;
    EXPECT_EQ(asked.count, c.stored ? 0 : 1) << label;
    EXPECT_TRUE(!c.named || asked.text.find(c.named) != std::string::npos) << asked.text;
    EXPECT_EQ(portFocused, !c.stored && !c.named) << label;
  }
}

}  // namespace
