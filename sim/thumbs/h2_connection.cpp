/*
 * Runs one nghttp2 server session over a socket. Incoming bytes go into the session, whose
 * callbacks gather method and path per stream and call the handler once the request has ended. The
 * answer is buffered in its H2Response until nghttp2 pulls it through readData(), and flush()
 * moves the session's output to the socket. m_flushing is set during both receiving and sending,
 * so an answer given inside a callback is queued rather than sent from there. When the connection
 * is over, close() cuts the responses loose and schedules the deletion.
 */
#include "thumbs/h2_connection.h"

#include <QTcpSocket>

#include <nghttp2/nghttp2.h>

#include <cstring>
#include <vector>

namespace kvsim {

namespace {

constexpr int kMaxConcurrentStreams = 256;

// Points into both arrays without copying them, so they must stay alive until nghttp2 has copied
// them in the submit call. The casts are there because nghttp2_nv wants non-const pointers.
nghttp2_nv headerPair(const QByteArray& name, const QByteArray& value)
{
    return nghttp2_nv{reinterpret_cast<uint8_t*>(const_cast<char*>(name.constData())),
                      reinterpret_cast<uint8_t*>(const_cast<char*>(value.constData())), size_t(name.size()),
                      size_t(value.size()), NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

H2Response::H2Response(H2Connection* connection, int streamId)
    : HttpResponse(connection)
    , m_connection(connection)
    , m_streamId(streamId)
{
}

void H2Response::begin(int status, const HttpHeaders& headers)
{
    if (m_begun || !m_connection)
        return;
    m_begun = true;
    m_connection->submit(this, status, headers);
}

void H2Response::write(const QByteArray& data)
{
    if (!m_begun || m_finished || !m_connection || data.isEmpty())
        return;
    // Appended before the resume, because resume() may flush at once and read these bytes within
    // the same call.
    m_pending.append(data);
    m_connection->resume(m_streamId);
}

void H2Response::finish()
{
    if (!m_begun || m_finished || !m_connection)
        return;
    m_finished = true;
    m_connection->resume(m_streamId);
}

// Called by nghttp2 when it can fill a DATA frame. With nothing buffered it defers the stream,
// which then sleeps until write() or finish() resumes it; once finished, it reports the end of the
// body instead.
long H2Response::readInto(unsigned char* buffer, unsigned long length, unsigned* flags)
{
    const qsizetype available = m_pending.size() - m_sent;
    if (available == 0) {
        if (!m_finished)
            return NGHTTP2_ERR_DEFERRED;
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    const qsizetype n = qMin<qsizetype>(available, qsizetype(length));
    std::memcpy(buffer, m_pending.constData() + m_sent, size_t(n));
    m_sent += n;
    // The end flag travels with the last bytes if finish() has already been called; otherwise a
    // later read of zero bytes carries it.
    if (m_sent == m_pending.size()) {
        m_pending.clear();
        m_sent = 0;
        if (m_finished)
            *flags |= NGHTTP2_DATA_FLAG_EOF;
    } else if (m_sent > (1 << 16) && m_sent > m_pending.size() / 2) {
        // Removing shifts the rest of the buffer, so it waits until over 64 KiB and over half is
        // sent. With 200,000 bytes buffered and reads of 16,384, the first removal comes after the
        // seventh read, at 114,688 sent.
        m_pending.remove(0, m_sent);
        m_sent = 0;
    }
    return long(n);
}

struct H2Connection::Callbacks {
    static H2Connection* self(void* user) { return static_cast<H2Connection*>(user); }

    static int beginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* user)
    {
        if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST)
            self(user)->m_streams[frame->hd.stream_id] = Incoming{};
        return 0;
    }

    static int header(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name, size_t namelen,
                      const uint8_t* value, size_t valuelen, uint8_t, void* user)
    {
        const auto it = self(user)->m_streams.find(frame->hd.stream_id);
        if (it == self(user)->m_streams.end())
            return 0;
        const QByteArray key(reinterpret_cast<const char*>(name), qsizetype(namelen));
        const QByteArray text(reinterpret_cast<const char*>(value), qsizetype(valuelen));
        if (key == ":method")
            it->second.request.method = QString::fromLatin1(text);
        else if (key == ":path")
            it->second.request.target = text;
        return 0;
    }

    static int frameReceived(nghttp2_session*, const nghttp2_frame* frame, void* user)
    {
        // A request without a body ends on its HEADERS frame, one with a body on a later DATA or
        // trailer frame.
        const bool requestEnds = (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA)
            && (frame->hd.flags & NGHTTP2_FLAG_END_STREAM);
        if (!requestEnds)
            return 0;
        H2Connection* c = self(user);
        const auto it = c->m_streams.find(frame->hd.stream_id);
        if (it == c->m_streams.end() || it->second.response)
            return 0;
        if (!c->m_speaksHttp2()) {
            // Not from inside nghttp2's own call.
            QMetaObject::invokeMethod(c, &H2Connection::close, Qt::QueuedConnection);
            return 0;
        }
        // The handler may answer before it returns; m_flushing is set here, so the answer stays
        // queued until onReadyRead() flushes.
        it->second.response = new H2Response(c, frame->hd.stream_id);
        c->m_handler(it->second.request, it->second.response);
        return 0;
    }

    static int streamClosed(nghttp2_session*, int32_t streamId, uint32_t, void* user)
    {
        H2Connection* c = self(user);
        const auto it = c->m_streams.find(streamId);
        if (it == c->m_streams.end())
            return 0;
        if (H2Response* response = it->second.response) {
            // A handler may still hold the response; with no connection its calls do nothing.
            // Deletion is deferred because a stream can close inside the response's own finish(),
            // through resume() and flush().
            response->m_connection = nullptr;
            response->deleteLater();
        }
        c->m_streams.erase(it);
        return 0;
    }

    static ssize_t readData(nghttp2_session*, int32_t, uint8_t* buffer, size_t length, uint32_t* flags,
                            nghttp2_data_source* source, void*)
    {
        return static_cast<H2Response*>(source->ptr)->readInto(buffer, length, flags);
    }
};

H2Connection::H2Connection(QTcpSocket* socket, HttpHandler handler, std::function<bool()> speaksHttp2, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
    , m_speaksHttp2(std::move(speaksHttp2))
{
    m_socket->setParent(this);
    nghttp2_session_callbacks* callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, Callbacks::beginHeaders);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, Callbacks::header);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, Callbacks::frameReceived);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, Callbacks::streamClosed);
    const int created = nghttp2_session_server_new(&m_session, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    if (created != 0) {
        m_session = nullptr;
        close();
        return;
    }
    const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams}};
    // The server's SETTINGS must be the first frame the client gets, so it is queued and flushed
    // before any request is read.
    nghttp2_submit_settings(m_session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    connect(m_socket, &QTcpSocket::readyRead, this, &H2Connection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &H2Connection::close);
    flush();
    onReadyRead();  // bytes that came with the connection
}

H2Connection::~H2Connection()
{
    if (m_session)
        nghttp2_session_del(m_session);
}

void H2Connection::onReadyRead()
{
    if (m_closed)
        return;
    const QByteArray data = m_socket->readAll();
    if (!data.isEmpty()) {
        m_flushing = true;  // nghttp2 must not be asked to send from inside its own callbacks
        const auto used = nghttp2_session_mem_recv(m_session, reinterpret_cast<const uint8_t*>(data.constData()),
                                                   size_t(data.size()));
        m_flushing = false;
        if (used < 0) {
            close();  // not HTTP/2 with prior knowledge, or a protocol error: nothing to answer
            return;
        }
    }
    flush();
}

void H2Connection::flush()
{
    if (m_flushing || m_closed)
        return;
    m_flushing = true;
    for (;;) {
        const uint8_t* data = nullptr;
        // Each call yields one chunk, valid only until the next call, and the socket copies it.
        // Zero means nothing can go now: no data, deferred streams or a shut window.
        const auto n = nghttp2_session_mem_send(m_session, &data);
        if (n < 0) {
            m_flushing = false;
            close();
            return;
        }
        if (n == 0)
            break;
        m_socket->write(reinterpret_cast<const char*>(data), qint64(n));
    }
    m_flushing = false;
    if (!nghttp2_session_want_read(m_session) && !nghttp2_session_want_write(m_session)) {
        m_socket->disconnectFromHost();  // after what is buffered has gone
    }
}

void H2Connection::close()
{
    if (m_closed)
        return;
    // Set first, so that calls still on the stack find the connection closed and stop. The object
    // goes by deleteLater() for the same reason: close() can run from inside flush() or a socket
    // signal.
    m_closed = true;
    for (auto& [id, incoming] : m_streams) {
        if (incoming.response) {
            incoming.response->m_connection = nullptr;
            incoming.response->deleteLater();
        }
    }
    m_streams.clear();
    // Comes before abort(), whose disconnected() signal would otherwise call close() again.
    m_socket->disconnect(this);
    m_socket->abort();
    deleteLater();
}

void H2Connection::submit(H2Response* response, int status, const HttpHeaders& headers)
{
    const QByteArray statusText = QByteArray::number(status);
    static const QByteArray statusName(":status");
    std::vector<nghttp2_nv> nv;
    nv.reserve(size_t(headers.size()) + 1);
    nv.push_back(headerPair(statusName, statusText));
    for (const auto& h : headers)
        nv.push_back(headerPair(h.first, h.second));
    // nghttp2 copies the provider, so a local is enough, but it keeps the bare response pointer:
    // the response must live until its stream closes.
    nghttp2_data_provider provider{};
    provider.source.ptr = response;
    provider.read_callback = Callbacks::readData;
    nghttp2_submit_response(m_session, response->m_streamId, nv.data(), nv.size(), &provider);
    flush();
}

void H2Connection::resume(int streamId)
{
    if (m_closed)
        return;
    // The error for a stream that is not deferred is ignored, as its next read picks up the new
    // bytes anyway.
    nghttp2_session_resume_data(m_session, streamId);
    flush();
}

}  // namespace kvsim
