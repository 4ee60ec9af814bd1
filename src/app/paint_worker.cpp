#include "app/paint_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <chrono>

#include "flash/flash_player.h"
#include "platform/bitmap.h"
#include "platform/ui/application.h"

namespace app {

struct TPaintWorker::Job {
    std::shared_ptr<const flash::TFrameSnapshot> frame;
    // A capture paints into the caller's bitmap; a preview into an image of its own.
    platform::TBitmap* target = nullptr;
    int width = 0, height = 0;
    std::function<void(const QImage&)> done;
    bool finished = false;
    bool painted = false;
};

TPaintWorker::TPaintWorker(std::shared_ptr<flash::TFramePainter::Share> share)
    : receiver_(std::make_unique<QObject>()), painter_(std::make_unique<flash::TFramePainter>(std::move(share))),
      thread_([this] { Run(); })
{
}

TPaintWorker::~TPaintWorker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        cancelPreview_ = true;
        cancelCapture_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Pictures posted but not yet shown go with the receiver.
    receiver_.reset();
}

void TPaintWorker::RequestPreview(std::shared_ptr<const flash::TFrameSnapshot> frame, int width, int height,
                                  std::function<void(const QImage&)> done)
{
    auto job = std::make_shared<Job>();
    job->frame = std::move(frame);
    job->width = width;
    job->height = height;
    job->done = std::move(done);
    {
        std::lock_guard lock(mutex_);
        preview_ = std::move(job);
    }
    wake_.notify_all();
}

bool TPaintWorker::Busy() const
{
    std::lock_guard lock(mutex_);
    return preview_ || capture_ || running_;
}

bool TPaintWorker::Capturing() const
{
    std::lock_guard lock(mutex_);
    return capture_ && !capture_->finished;
}

bool TPaintWorker::Capture(std::shared_ptr<const flash::TFrameSnapshot> frame, platform::TBitmap& target,
                           const std::function<bool()>& giveUp)
{
    auto job = std::make_shared<Job>();
    job->frame = std::move(frame);
    job->target = &target;
    {
        std::unique_lock lock(mutex_);
        // A capture asked for while another one waits (from a handler its messages ran)
        // takes its turn after it.
        done_.wait(lock, [this] { return !capture_; });
        capture_ = job;
        cancelCapture_ = false;
        // A preview under way gives way; the window asks for it again.
        if (running_ && !runningCapture_)
            cancelPreview_ = true;
    }
    wake_.notify_all();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, std::chrono::milliseconds(10), [&] { return job->finished; }))
                break;
        }
        ui::Application().ProcessMessages();
        if (giveUp && giveUp())
            cancelCapture_ = true;
    }
    return job->painted;
}

void TPaintWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || (capture_ && !capture_->finished && !runningCapture_) || preview_; });
        if (quit_)
            return;
        std::shared_ptr<Job> job;
        const bool capture = capture_ && !capture_->finished;
        if (capture) {
            job = capture_;
        } else {
            job = std::move(preview_);
            preview_.reset();
            cancelPreview_ = false;
        }
        running_ = true;
        runningCapture_ = capture;
        lock.unlock();

        QImage image;
        bool painted = false;
        try {
            if (capture) {
                painted = painter_->PaintTo(*job->frame, *job->target, &cancelCapture_);
            } else {
                image = QImage(job->width, job->height, QImage::Format_RGB32);
                painted = painter_->PaintToBgra(*job->frame, image.bits(), job->width, job->height,
                                                static_cast<int>(image.bytesPerLine()), &cancelPreview_);
            }
        } catch (...) {
            // A picture that cannot be made (no memory for it) is no picture.
            painted = false;
        }

        // A preview that gave way to a capture, not one that failed.
        const bool gaveWay = !capture && !painted && cancelPreview_;
        lock.lock();
        running_ = false;
        runningCapture_ = false;
        job->painted = painted;
        job->finished = true;
        if (capture) {
            capture_.reset();
        } else if (gaveWay && !quit_ && !preview_) {
            // Given way to a capture: painted again after it, unless a newer one was asked for.
            job->finished = false;
            preview_ = job;
        } else if (painted && job->done) {
            // The picture goes to the window's thread; the receiver lives there.
            QMetaObject::invokeMethod(
                receiver_.get(), [done = job->done, image] { done(image); }, Qt::QueuedConnection);
        }
        done_.notify_all();
    }
}

}  // namespace app
