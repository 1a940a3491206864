#pragma once
// CVerDownAgent: brings the session library's data files up to date before a session starts. On a
// connection of its own it asks the download server for its file list, compares it with the files
// under the base folder, fetches each new or changed table ("table/...") and TR definition
// ("qry/...") file in chunks, checks its SHA-256, unpacks it into a temporary file beside the
// target and renames it over the target, sets its time stamp, and posts the end of the run to its
// owner window. Module files of the list are never fetched: nothing downloaded runs here. List
// names decide paths only after they are checked to stay under the base folder. Runs on the
// owner's (the API manager's) window thread; the current folder is never changed.

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_windows.h"
#include "session/net/parser.h"

class CZvkNetMngCtrlEx;

namespace zvkupdate {

inline constexpr platform::UINT WM_APP = 0x8000;
inline constexpr platform::UINT kMsgDownloadProgress = WM_APP + 207;  // 32975
inline constexpr platform::UINT kMsgDownloadFinished = WM_APP + 231;  // 32999
inline constexpr platform::UINT kMsgNeedToRestart = WM_APP + 302;     // 33070

inline constexpr int kModeAll = 0;
inline constexpr int kModeAllWithQry = 1;
inline constexpr int kModeCompareOnly = 2;
inline constexpr int kModeTablesAndQry = 3;
inline constexpr int kModeTablesOnly = 4;

inline constexpr size_t kMaxNameBytes = 1299;
inline constexpr int kDigestChars = 64;

// The relative path of a list name ('\\' read as '/'), or an empty path when the name is not
// safe: absolute, a drive letter, an empty, "." or ".." component, a NUL byte or over 1299 bytes.
std::filesystem::path SafeRelativePath(const std::string& ansiName);

// buffer_uncompress: `bytes` through a gzip reader (data that is not gzip passes unchanged) into
// `target`, created for binary writing. 1, or an error code: -5 the reader could not start,
// 60000 + errno the target could not be created, -51 the data is broken, -52 a short write,
// -53 closing the target failed. Errors from -51 on also show a message box.
int buffer_uncompress(int size, const std::filesystem::path& target, const uint8_t* bytes);

// Whether replacing the (lower-cased) module name needs a restart of the program.
bool RestartModuleList(const std::string& lowerName);

}  // namespace zvkupdate

class CListFileItem {
 public:
  int32_t nFileID = 0;
  int32_t nSize = 0;
  std::u16string strName;  // as listed, with '/'
  int32_t nTime = 0;
  int32_t nReserved = 0;
  std::string strDigest;  // hexadecimal SHA-256
};

// What the progress message carries.
struct TDownProgress {
  int32_t nDoneCount = 0;
  std::u16string strFileName;
  int32_t nFileSize = 0;
  int32_t nReceived = 0;
  int32_t nDoneBytes = 0;
};

class CVerDownAgent : public IZvkNetParserEx {
 public:
  CVerDownAgent();
  virtual ~CVerDownAgent();
  CVerDownAgent(const CVerDownAgent&) = delete;
  CVerDownAgent& operator=(const CVerDownAgent&) = delete;

  int Init(platform::HWND owner, const std::u16string& basePath);
  int Connect(const std::u16string& host, int port, int finishParam);
  void StartFileDownload(int mode);
  void Stop();
  void Reset();

  intptr_t ParseData(char*, int, void*) override { return 0; }
  void ReceiveNotify(CZvkNetBufferEx* buffer) override;
  void ReceiveAUTONotify(CZvkAUTONetBuffer*) override {}
  void OnApiConnect(int) override {}
  void ReceiveSpecialInfo(int) override {}
  void ReceiveSpecialInfo2(int, int, int) override {}

  // The agent's own connection (null before Init).
  CZvkNetMngCtrlEx* Controller() const { return m_pNetMng.get(); }
  const std::filesystem::path& BasePath() const { return m_basePath; }
  int DownMode() const { return m_nDownMode; }
  int QueuedCount() const { return m_nQueuedCount; }
  int DoneCount() const { return m_nDoneCount; }
  int FailureCount() const { return m_nFailureCount; }
  const std::u16string& FailedFileName() const { return m_strFailedFile; }
  int LastErrorCode() const { return m_nLastError; }

 private:
  struct FileHeader {
    int32_t nFileID = 0;
    int32_t nTotalSize = 0;
    int32_t nChunkCount = 0;
    int32_t nTime = 0;
    std::u16string strName;
  };

  int RequestFileList();
  // True when the reply ended the list.
  bool OnFileList(CZvkNetBufferEx* buffer);
  int RequestNextFile();
  bool OnFileHeader(CZvkNetBufferEx* buffer);
  void OnFileChunk(CZvkNetBufferEx* buffer);
  bool OnFileEnd(CZvkNetBufferEx* buffer);
  // Writes the current file; false on any failure (the old file then stays as it was).
  bool WriteReceivedFile();
  // Counts the current file as done (written or failed) and takes the next step of the run.
  void FinishFile(bool written);
  void NextStep();
  void PostProgress();
  void FreeQueue();
  void Enqueue(const CListFileItem& item);
  void RecordDownList(const std::u16string& name);
  void Note(const std::string& utf8);
  void PostToOwner(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam);

  std::u16string m_strHost;
  int m_nPort = 8000;
  int m_nFinishParam = 1;
  std::unique_ptr<CZvkNetMngCtrlEx> m_pNetMng;
  int m_nWindowID = 0;
  int m_nDownMode = 0;
  std::filesystem::path m_basePath;
  platform::HWND m_hOwner = nullptr;
  FileHeader m_header;
  int32_t m_nLastChunkFileID = 0;
  int32_t m_nLastChunkSeq = 0;
  TDownProgress m_progress;
  int m_nTotalFiles = 0;
  int32_t m_nReceived = 0;
  int32_t m_nListedSize = 0;
  std::vector<uint8_t> m_receiveBuffer;
  std::list<CListFileItem> m_queue;
  std::unique_ptr<CListFileItem> m_pCurrent;
  int32_t m_nExpectedChunk = 1;
  int m_nQueuedCount = 0;
  int64_t m_nQueuedBytes = 0;
  int m_nDoneCount = 0;
  int64_t m_nDoneBytes = 0;
  int m_nBakCount = 0;
  int m_nForceCount = 0;
  int m_nDownCount = 0;
  int m_nFailureCount = 0;
  int m_bFailure = 0;
  int m_nFinishWithFailure = 0;
  std::u16string m_strFailedFile;
  int m_nLastError = 0;
  int m_bError = 0;
  bool m_bHeaderRefused = false;
  bool m_bModuleNoted = false;
};
