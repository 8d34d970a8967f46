#pragma once

#include <vector>

#include "framework/MessageBox.h"
#include "framework/ScopedService.h"

namespace ziqiao {

// Records every box and answers IDOK; installed for its lifetime, so that
// nothing modal ever blocks a test.
class RecordingMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override {
        shown.push_back(request);
        return IDOK;
    }

    std::vector<MessageBoxRequest> shown;

private:
    ScopedService<&SetMessageBoxService> m_installed{this};
};

}  // namespace ziqiao
