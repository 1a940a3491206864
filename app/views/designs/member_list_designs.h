#pragma once
// The trees of the member-service windows' lists as their windows design them: columns
// (captions, widths, alignment), font, heights and options. Called by the windows when they
// build their trees, and by the tests.

namespace platform::qt {
class TVirtualStringTree;
}

// The push-notice list: "발송", "제목", "시간"; the header draws its own background.
void DesignPushListVST(platform::qt::TVirtualStringTree& tree);
// The point-history list: seven columns, "제목" taking the spare width.
void DesignPointHistoryVST(platform::qt::TVirtualStringTree& tree);
