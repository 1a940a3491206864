#pragma once
// Everything in which the two automation servers differ, in one place: QuorelCOM over the API
// library QuorelAPI and QuorelGlobalCOM over QuorelAPI2 are the same source compiled twice
// (QUORELCOM_GLOBAL), and each build reads its names and rules from ThisBuild().

namespace quorelcom {

struct ComTraits {
  // The broker API library and the notification window.
  const char* apiLibraryFile;  // beside the API folder, loaded by absolute path only
  const char* windowTitle;
  // QuorelCOM leaves the API library loaded for the spreadsheet host and knows the keep-loaded
  // configuration pair; the global build frees it on every uninitialising.
  bool keepsLibraryForHost;
  bool hasKeepLoadedFlag;
  // The global build uninitialises the API library on the window's destruction and on the
  // object's final release.
  bool uninitialisesOnDestroy;

  // Type library, interfaces and class.
  const char* typeLibName;
  const char* typeLibId;
  const char* typeLibVersion;
  const char* interfaceName;
  const char* interfaceId;
  const char* eventsName;  // the default source, a pure dispatch interface
  const char* eventsId;
  const char* dualEventsName;
  const char* dualEventsId;
  const char* coclassName;
  const char* classId;
  const char* appId;
  const char* projectName;

  // Registration.
  const char* progId;
  const char* versionIndependentProgId;  // also the server's bus name
  const char* description;
  const char* registryVersion;
};

inline constexpr ComTraits kQuorelCOMTraits{
    "libQuorelAPI.so",
    "__QZA_WinMain_",
    true,
    true,
    false,
    "QuorelCOMLib",
    "{0F093D9D-CF05-43A6-98D6-5641154CD0BA}",
    "1.0",
    "IQuorelAPI",
    "{CD82B0DA-B250-4EBE-A899-3D6620B10FDC}",
    "_IQuorelAPIEvents",
    "{14E1EEEF-3C18-4469-B3B5-A6D8DD755A1F}",
    "IQuorelAPIEvents",
    "{95F2ED70-6124-41D6-9F18-3ACF40F2DBC0}",
    "QuorelAPI",
    "{5D144EB4-E14D-48DC-B16D-EAEEFAF3487B}",
    "{562C1660-DB23-41FF-A06A-EADC35EA41E6}",
    "QuorelCOM",
    "QuorelAPICOM.QuorelAPI.1",
    "QuorelAPICOM.QuorelAPI",
    "QuorelAPI Class",
    "1.0",
};

inline constexpr ComTraits kQuorelGlobalCOMTraits{
    "libQuorelAPI2.so",
    "__QZA_WinMain2_",
    false,
    false,
    true,
    "QuorelGlobalCOMLib",
    "{DF24E82D-2D56-42B0-90C7-9B990781790A}",
    "1.0",
    "IQuorelAPIGlobal",
    "{5BD7F501-78C6-4DC6-B84C-4EE0217FCA8F}",
    "_IQuorelAPIGlobalEvents",
    "{37EF0F28-A69C-4D8E-8C59-742F12916C62}",
    "IQuorelAPIGlobalEvents",
    "{5DAAE370-82CD-437A-864C-83B310778564}",
    "QuorelAPIGlobal",
    "{611976A5-D4CE-44F1-B3D7-52FB10B6FCD0}",
    "{195D7D2B-FE42-45C4-9EC2-799BD0786432}",
    "QuorelGlobalCOM",
    "QuorelAPIGlobalCOM.QuorelAPIGlobal2019.1",
    "QuorelAPIGlobalCOM.QuorelAPIGlobal2019",
    "QuorelAPIGlobal2019 Class",
    "2.0",
};

#ifdef QUORELCOM_GLOBAL
inline constexpr const ComTraits& ThisBuild() { return kQuorelGlobalCOMTraits; }
#else
inline constexpr const ComTraits& ThisBuild() { return kQuorelCOMTraits; }
#endif

}  // namespace quorelcom
