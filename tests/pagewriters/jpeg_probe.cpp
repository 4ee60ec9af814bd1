/*
 * Decodes a JPEG held in memory with libjpeg and reports what its header says along with the
 * decoded pixels. DecodeJpeg sets up a TProbe so that libjpeg's fatal errors land in
 * ProbeErrorExit. That handler stores the formatted message and longjmps back into Run. Run fills
 * the TJpegInfo the probe points to, and DecodeJpeg turns a false return into Ok false carrying
 * that message. The decompressor is destroyed in DecodeJpeg after Run returns, whether it
 * succeeded or failed.
 */
#include "jpeg_probe.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pagetest {

namespace {

// Everything one decode shares with the error handler, which reaches it through cinfo.client_data;
// data and info point into DecodeJpeg's frame and must outlive the Run call.
struct TProbe {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    const std::vector<uint8_t>* data = nullptr;
    TJpegInfo* info = nullptr;
};

// Replaces libjpeg's default exit on a fatal error; it never returns to libjpeg, so control
// resumes at Run's setjmp with a nonzero value.
void ProbeErrorExit(j_common_ptr cinfo)
{
    auto* probe = static_cast<TProbe*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, probe->message);
    std::longjmp(probe->jump, 1);
}

// Drops warnings and trace output instead of printing them.
void Silent(j_common_ptr) {}

// Nothing here has a destructor: the longjmp skips no cleanup.
bool Run(TProbe& p)
{
    // Reached a second time only through ProbeErrorExit, with the message already stored.
    if (setjmp(p.jump) != 0)
        return false;
    j_decompress_ptr c = &p.cinfo;
    jpeg_create_decompress(c);
    jpeg_mem_src(c, p.data->data(), static_cast<unsigned long>(p.data->size()));
    // COM and APP1 to APP13 and APP15 are kept at their full length in marker_list; APP0 and APP14
    // are left to libjpeg, whose findings appear as saw_JFIF_marker and saw_Adobe_marker.
    jpeg_save_markers(c, JPEG_COM, 0xFFFF);
    for (int m = 1; m < 16; ++m) {
        if (m != 14)
            jpeg_save_markers(c, JPEG_APP0 + m, 0xFFFF);
    }
    jpeg_read_header(c, TRUE);
    TJpegInfo& i = *p.info;
    i.Width = static_cast<int>(c->image_width);
    i.Height = static_cast<int>(c->image_height);
    i.Components = c->num_components;
    i.ColorSpace = c->jpeg_color_space;
    i.SawJfif = c->saw_JFIF_marker;
    i.SawAdobe = c->saw_Adobe_marker;
    i.DensityUnit = c->density_unit;
    i.XDensity = c->X_density;
    i.YDensity = c->Y_density;
    i.Progressive = c->progressive_mode;
    for (int k = 0; k < c->num_components; ++k)
        i.Sampling.emplace_back(c->comp_info[k].h_samp_factor, c->comp_info[k].v_samp_factor);
    // Only the slots the file defines are copied, so QuantTables may hold fewer than
    // NUM_QUANT_TBLS tables of DCTSIZE2 values each.
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (c->quant_tbl_ptrs[t] != nullptr)
            i.QuantTables.emplace_back(c->quant_tbl_ptrs[t]->quantval, c->quant_tbl_ptrs[t]->quantval + DCTSIZE2);
    }
    for (jpeg_saved_marker_ptr m = c->marker_list; m != nullptr; m = m->next)
        i.Markers.emplace_back(m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length));

    // Four-channel files decode to CMYK, grey files to one channel, and everything else to RGB.
    if (c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK)
        c->out_color_space = JCS_CMYK;
    else if (c->jpeg_color_space == JCS_GRAYSCALE)
        c->out_color_space = JCS_GRAYSCALE;
    else
        c->out_color_space = JCS_RGB;
    jpeg_start_decompress(c);
    i.OutComponents = c->output_components;
    // Rows are packed with no padding: a 30-pixel RGB image gives 90 bytes per row.
    const size_t rowBytes = static_cast<size_t>(c->output_width) * static_cast<size_t>(c->output_components);
    i.Pixels.resize(rowBytes * c->output_height);
    // Each call writes one row straight into its place in Pixels.
    while (c->output_scanline < c->output_height) {
        JSAMPROW row = i.Pixels.data() + rowBytes * c->output_scanline;
        jpeg_read_scanlines(c, &row, 1);
    }
    jpeg_finish_decompress(c);
    return true;
}

}  // namespace

TJpegInfo DecodeJpeg(const std::vector<uint8_t>& data)
{
    TJpegInfo info;
    TProbe probe;
    probe.data = &data;
    probe.info = &info;
    probe.cinfo.err = jpeg_std_error(&probe.err);
    probe.err.error_exit = ProbeErrorExit;
    probe.err.output_message = Silent;
    probe.cinfo.client_data = &probe;
    info.Ok = Run(probe);
    if (!info.Ok)
        info.Error = probe.message;
    jpeg_destroy_decompress(&probe.cinfo);
    return info;
}

}  // namespace pagetest
