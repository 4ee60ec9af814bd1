#pragma once
// Paints the movie off the window's thread, so that a frame that takes long to draw never
// holds up the window: the preview asks for pictures and shows the last one finished; a
// capture waits for its picture while the window goes on handling its messages, and gives
// up when its caller says so.
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

#include "flash/flash_player.h"

namespace platform {
class TBitmap;
}

namespace app {

class TPaintWorker {
public:
    // share: what its painter shares with others painting the same movie (may be null).
    explicit TPaintWorker(std::shared_ptr<flash::TFramePainter::Share> share = nullptr);
    ~TPaintWorker();
    TPaintWorker(const TPaintWorker&) = delete;
    TPaintWorker& operator=(const TPaintWorker&) = delete;

    // Paints frame at width x height for the window; done gets the picture on the window's
    // thread. A request not started yet gives way to a newer one.
    void RequestPreview(std::shared_ptr<const flash::TFrameSnapshot> frame, int width, int height,
                        std::function<void(const QImage&)> done);
    // Paints frame into target ahead of any preview (one under way gives way), handling the
    // window's messages meanwhile. giveUp is asked after each pass of them: once it answers
    // true the painting stops; the result is then false and target holds no picture.
    bool Capture(std::shared_ptr<const flash::TFrameSnapshot> frame, platform::TBitmap& target,
                 const std::function<bool()>& giveUp);
    // True while a picture is asked for or being painted.
    bool Busy() const;
    // True while a capture is asked for or being painted.
    bool Capturing() const;

private:
    struct Job;
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the worker: a job or the end
    std::condition_variable done_;  // the callers: a job finished
    std::shared_ptr<Job> capture_;
    std::shared_ptr<Job> preview_;
    bool running_ = false;
    bool runningCapture_ = false;
    bool quit_ = false;
    std::atomic<bool> cancelPreview_{false};
    std::atomic<bool> cancelCapture_{false};
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<flash::TFramePainter> painter_;
    std::thread thread_;
};

}  // namespace app
