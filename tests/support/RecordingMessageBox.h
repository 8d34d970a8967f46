#pragma once

#include <deque>
#include <vector>

#include "framework/MessageBox.h"
#include "framework/ScopedService.h"

namespace ziqiao {

// Records every box and answers it with the next of `answers`, or else as
// its default button would (IDOK, IDYES); installed for its lifetime, so
// that nothing modal ever blocks a test.
class RecordingMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override {
        shown.push_back(request);
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }

    std::vector<MessageBoxRequest> shown;
    std::deque<int> answers;

private:
    ScopedService<&SetMessageBoxService> m_installed{this};
};

}  // namespace ziqiao
