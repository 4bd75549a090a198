#pragma once
// The outside pages the game opens (store page, developer page, privacy policy,
// the publisher's other games), read from content/config/links.json on first
// use. A missing or malformed file, or a missing or non-text field, logs an
// error naming the file and the field; that page then stays empty and opening
// it does nothing but log. Main thread.

#include <string>
#include <string_view>

struct Links {
    std::string storePage;      // the game's own store page (rating, share link)
    std::string developerPage;  // the publisher's page in the store
    std::string privacyPolicy;
    // Store pages of the publisher's other games.
    std::string carStunt;
    std::string shooting;
    std::string bikeStunt;
    std::string busSimulator;
    std::string parkingGame;
};

// The game's links, loaded once from config/links.json of the content
// (vx::content(): a folder or an archive).
const Links& links();

// Parses a links file. Fields it cannot read stay empty; every problem is
// appended to `errors` (one line each). False when the file cannot be read or
// parsed at all.
bool loadLinks(const std::string& path, Links& out, std::string& errors);
// The same from the file's text; `path` names it in the messages.
bool parseLinks(std::string_view text, const std::string& path, Links& out, std::string& errors);

// Opens `url` through the device (vx::app().openURL); an empty address logs an
// error naming `what` instead.
void openLink(const std::string& url, std::string_view what);
