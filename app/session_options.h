// SessionOptions: the one record of the user's choices that the Process command and
// every pipeline read. The first fifteen fields mirror the main window's controls and
// Extras check marks (the window keeps them current); the last five are set while a
// job runs.
#pragma once

#include <string>

namespace wk {

inline constexpr const char* kModeDiscJuggler = "DiscJuggler";
inline constexpr const char* kModeNeroDAO = "Nero DAO";
inline constexpr const char* kModeNeroTAO = "Nero TAO";
inline constexpr const char* kModeCDRecord = "CDRecord";
inline constexpr const char* kModeCDImageBurner = "CD Image Burner";

inline constexpr const char* kFormatAudioData = "Audio\\Data";
inline constexpr const char* kFormatDataData = "Data\\Data";
inline constexpr const char* kFormatMultisession = "Multisession";

struct SessionOptions {
    // Kept in the main window's controls.
    std::string mode = kModeDiscJuggler;
    std::string selfbootFolder;  // without a trailing '/'
    std::string imageFile;
    std::string cdLabel;
    std::string discFormat = kFormatAudioData;
    std::string burnSpeed = "8";
    int multisession = 0;          // check state 0, 1 or 2
    int mergePreviousSession = 0;  // check state 0, 1 or 2
    bool isoLevel2 = true;
    bool isoJoliet = true;
    bool isoRockRidge = true;
    bool burnCddaTracks = false;
    bool addDummyFile = false;
    bool insertMrLogo = false;
    bool bootsectorOnly = false;

    // Set during a job.
    std::string burnerDevice;
    std::string mainBinary;
    std::string mrLogo;
    std::string cddaTrackList;
    bool ipReady = false;
};

}  // namespace wk
